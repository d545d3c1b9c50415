// A search path: plain folders in order, each followed by its private, class and package folders.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "platform/errors/message_id.hpp"
#include "platform/search_path/path_entry.hpp"

namespace Brennvik::PathManagement {

class FoundItem {
public:
    FoundItem(PathItem item, PathEntryPtr entry)
        : item_(std::move(item)), entry_(std::move(entry)) {}

    PathItem const& GetPathItem() const { return item_; }
    PathEntryPtr const& GetPathEntry() const { return entry_; }

private:
    PathItem item_;
    PathEntryPtr entry_;
};

using EntryKinds = std::span<PathEntryType const>;

enum class FindEntryMode {
    AsSpelled = 0,
    AnySpelling = 2,  ///< when the spelling is unknown, resolves symbolic links and looks again
};

/// Its entries and their order never change; its files are those of the entries' latest listings.
/// Results come kind by kind in the order asked for, within a kind in path order, and the items of
/// one entry together. A search costs its hits and makes no system call.
class BVG_EXPORT IPath {
public:
    virtual ~IPath() = default;

    /// The plain folders only.
    virtual PathEntries const& GetEntries() const = 0;
    /// The entry, of any kind, of a folder on this path; else empty.
    virtual PathEntryPtr GetEntry(AbsoluteIRI const& folder) const = 0;
    virtual PathEntryPtr FindEntry(AbsoluteIRI const& folder, FindEntryMode mode) const = 0;
    /// Whether `a` comes strictly before `b`. An entry that is not on the path comes last.
    virtual bool IsAheadOf(IPathEntry const& a, IPathEntry const& b) const = 0;
    /// Stops at the first entry for which `test` answers true, and says whether there was one.
    virtual bool ForEachEntry(EntryKinds kinds,
                              std::function<bool(PathEntryPtr const&)> const& test) const = 0;

    virtual std::vector<FoundItem> Find(EntryKinds kinds, SearchTarget const& target,
                                        FilenameMatchingPolicy policy) const = 0;
    /// The package folders "+name" directly inside entries of the given kinds. The item is the
    /// package folder; the entry of the item is that package folder's own.
    virtual std::vector<FoundItem> FindByName(EntryKinds kinds, std::u16string_view name) const = 0;
    virtual PathEntryPtr GetEntryOfFoundItem(FoundItem const& item) const = 0;
};

using PathPtr = std::shared_ptr<IPath const>;

class BVG_EXPORT IPathFactory {
public:
    virtual ~IPathFactory() = default;
    /// Lists the folders anew. One that is missing, unreadable or not plain is left out with a
    /// warning; one named twice keeps its first place.
    virtual PathPtr CreatePath(std::span<AbsoluteIRI const> folders,
                               velmar::core::except::Notification& warnings) = 0;
};

/// The active context's factory; never null.
BVG_EXPORT std::shared_ptr<IPathFactory> GetCurrentPathFactory();

/// Every file with one of the extensions.
BVG_EXPORT std::vector<FoundItem> FindFilesByExtensions(PathEntryPtr const& entry,
                                                        std::span<std::u16string const> extensions,
                                                        FilenameMatchingPolicy policy);
BVG_EXPORT std::vector<FoundItem> FindFilesByExtensions(IPath const& path, EntryKinds kinds,
                                                        std::span<std::u16string const> extensions,
                                                        FilenameMatchingPolicy policy);

/// Whether the entry's folder ends with the given folder names; true when there are none. A class
/// folder may be named without its "@", and leading "." and ".." start from the working folder.
BVG_EXPORT bool DoesPartialPathnameMatchPathEntryIRI(IPath const& path,
                                                     std::span<std::u16string const> folder_names,
                                                     IPathEntry const& entry,
                                                     FilenameMatchingPolicy policy);

}  // namespace Brennvik::PathManagement
