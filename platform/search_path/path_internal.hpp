#pragma once

#include <optional>
#include <unordered_map>

#include "platform/search_path/entry_table_internal.hpp"
#include "platform/search_path/path.hpp"

namespace Brennvik::PathManagement {

/// The platform's path: an order over some entries of a table.
class Path final : public IPath {
public:
    /// Of distinct plain folders, with the special folders that they bring at this moment.
    Path(std::shared_ptr<EntryTable const> table, std::vector<Entry::Ptr> const& plain_folders);

    /// As IPathFactory::CreatePath. An unreachable folder of `previous` (may be null) stays.
    static std::shared_ptr<Path const> Create(std::shared_ptr<EntryTable> const& table,
                                              std::span<AbsoluteIRI const> folders,
                                              velmar::core::except::Notification& warnings,
                                              IPath const* previous);

    PathEntries const& GetEntries() const override { return plain_folders_; }
    PathEntryPtr GetEntry(AbsoluteIRI const& folder) const override;
    PathEntryPtr FindEntry(AbsoluteIRI const& folder, FindEntryMode mode) const override;
    bool IsAheadOf(IPathEntry const& a, IPathEntry const& b) const override;
    bool ForEachEntry(EntryKinds kinds,
                      std::function<bool(PathEntryPtr const&)> const& test) const override;
    std::vector<FoundItem> Find(EntryKinds kinds, SearchTarget const& target,
                                FilenameMatchingPolicy policy) const override;
    std::vector<FoundItem> FindByName(EntryKinds kinds, std::u16string_view name) const override;
    PathEntryPtr GetEntryOfFoundItem(FoundItem const& item) const override;

    /// The entries of every kind, in path order.
    std::vector<Entry::Ptr> const& GetAllEntries() const { return entries_; }
    /// In GetAllEntries; nothing for null and for an entry that is not on the path.
    std::optional<std::size_t> PositionOf(IPathEntry const* entry) const;

private:
    struct Package {
        Entry const* parent;
        Entry::Ptr folder;
    };

    void Append(Entry::Ptr const& entry);
    PathEntryPtr IfOnPath(Entry::Ptr entry) const;

    std::shared_ptr<EntryTable const> table_;
    PathEntries plain_folders_;
    std::vector<Entry::Ptr> entries_;
    std::unordered_map<IPathEntry const*, std::size_t> positions_;
    /// By folder name, in the path order of their parents.
    std::unordered_map<std::u16string, std::vector<Package>> packages_;
};

}  // namespace Brennvik::PathManagement
