#pragma once

#include <unordered_map>

#include "platform/errors/message_id.hpp"
#include "platform/search_path/path_entry_internal.hpp"

namespace Brennvik::PathManagement {

/// Every entry of one context, on a path or not, and one index of their files that all the
/// context's paths share. It follows each change of a listing, so no path has to rebuild it.
class EntryTable final : public IPathEntryFactory {
public:
    /// The active context's table.
    static std::shared_ptr<EntryTable> const& Current();

    PathEntryPtr CreateEntry(AbsoluteIRI const& folder) override;

    /// Null for a folder that has no entry under this spelling.
    Entry::Ptr Find(AbsoluteIRI const& folder) const;
    /// The same under any spelling, which takes system calls.
    Entry::Ptr FindResolved(AbsoluteIRI const& folder) const;
    /// The entries with a file of this stem in any letter case, in no particular order.
    std::span<Entry const* const> WithStem(std::u16string_view stem) const;
    /// In no particular order.
    std::vector<Entry::Ptr> GetAll() const;

    /// The entry of a folder under its one spelling, brought up to date with all that it brings.
    /// The special folders that cannot be read are named in `warnings`. Raises vfs::Exception when
    /// the folder itself cannot be read.
    Entry::Ptr Open(AbsoluteIRI const& spelling, velmar::core::except::Notification& warnings);
    /// Brings every entry up to date; with `complete`, without trusting any stamp.
    void UpdateAll(bool complete);

private:
    /// One walk over some entries, which reads each at most once.
    struct Pass {
        std::uint64_t number;
        bool complete;
        velmar::core::except::Notification& warnings;
    };

    Entry::Ptr FindOrAdd(AbsoluteIRI const& spelling);
    void Update(Entry& entry, Pass const& pass);
    /// Answers whether the files changed or the folder has become unreadable.
    bool Read(Entry& entry);
    void Reindex(Entry& entry, Entry::StemIndex stems);

    std::unordered_map<std::u16string, Entry::Ptr> entries_;
    /// By stem in lower case.
    std::unordered_map<std::u16string, std::vector<Entry const*>> by_stem_;
    std::uint64_t passes_ = 0;
};

/// The warning about a folder that is missing or unreadable.
nomra_core::MsgID CannotReadFolder(AbsoluteIRI const& folder, std::string reason);

}  // namespace Brennvik::PathManagement
