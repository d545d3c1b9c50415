#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>

#include "platform/search_path/listing_internal.hpp"

namespace Brennvik::PathManagement {

bool NamesMatch(std::u16string_view wanted, std::u16string_view actual,
                FilenameMatchingPolicy policy);

/// The platform's path entry. Its EntryTable keeps it up to date.
class Entry final : public IPathEntry {
public:
    using Ptr = std::shared_ptr<Entry>;

    /// What has happened to a folder since it was first read. A later one includes an earlier one.
    enum class News {
        None,
        Changed,  ///< its files changed, or it was marked out of date
        Came,     ///< it is a private folder whose parent was read without it
    };

    explicit Entry(AbsoluteIRI location)
        : location_(std::move(location)), type_(TypeOfFolder(location_.getName())) {}

    AbsoluteIRI const& GetLocation() const override { return location_; }
    PathEntryType GetType() const override { return type_; }
    PathEntryPtr GetPrivateFolder() const override;
    std::vector<FileName> GetFileNames() const override { return listing_.files; }
    FilenameMatcher GetFilenameMatcher(FilenameMatchingPolicy policy) const override;
    std::vector<PathItem> Find(SearchTarget const& target,
                               FilenameMatchingPolicy policy) const override;
    std::unique_ptr<PathItem> FindItem(std::u16string_view stem,
                                       std::span<std::u16string const> extensions,
                                       FilenameMatchingPolicy policy) const override;

    /// The special folders directly inside that can be read, in path order.
    std::vector<Ptr> const& GetSpecialFolders() const { return special_folders_; }
    /// Why the last attempt to read the folder failed, if it did. The listing is then empty.
    std::optional<std::string> const& GetFailure() const { return failure_; }

    /// Has the folder read again at its next update, and then announced.
    void MarkOutOfDate();
    /// Whoever updates an entry, the news waits here for the path manager to publish it.
    News TakeNews() { return std::exchange(news_, News::None); }

private:
    friend class EntryTable;

    /// Positions in the listing's files, by their stem in lower case.
    using StemIndex = std::map<std::u16string, std::vector<std::size_t>>;
    static StemIndex IndexByStem(std::vector<FileName> const& files);
    void AddNews(News news) { news_ = std::max(news_, news); }

    AbsoluteIRI location_;
    PathEntryType type_;
    Listing listing_;
    StemIndex stems_;
    std::vector<Ptr> special_folders_;
    std::optional<std::string> failure_;
    News news_ = News::None;
    std::uint64_t last_pass_ = 0;
};

}  // namespace Brennvik::PathManagement
