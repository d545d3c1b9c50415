// One folder of a search path, with the listing of its files.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/storage/iri.hpp"

namespace Brennvik::PathManagement {

using velmar::storage::vfs::AbsoluteIRI;

struct Constants {
    static constexpr std::u16string_view PrivateFolderStr = u"private";
    static constexpr std::u16string_view PathnameSeparatorStr = u"/";
};

/// This platform makes no entries of the last two kinds.
enum class PathEntryType {
    Folder = 0,
    PackageFolder = 1,  ///< its name begins with "+"
    ClassFolder = 2,    ///< its name begins with "@"
    PrivateFolder = 3,
    ResourceFolder = 4,
    OtherFolder = 5,
};

enum class FilenameMatchingPolicy {
    CaseSensitive = 0,
    CaseInsensitive = 1,
    FileSystemDefault = 2,  ///< as the file system does, which here is with letter case
};

/// A file's name, split at its last ".". The extension has its dot, or is empty.
struct FileName {
    std::u16string name;
    std::u16string extension;

    auto operator<=>(FileName const&) const = default;
};

struct PathItem {
    AbsoluteIRI folder;
    std::u16string name;
    std::u16string extension;
};

/// The files of one stem with any of some extensions. Both are borrowed.
struct SearchTarget {
    std::u16string_view stem;
    std::span<std::u16string const> extensions;
};

/// Whether a wanted extension matches a file's.
using FilenameMatcher = std::function<bool(std::u16string_view wanted, std::u16string_view actual)>;

/// A folder has one entry in a context and one spelling, so entries are compared by address. Its
/// listing changes only when a path is made or refreshed; no query here makes a system call.
class BVG_EXPORT IPathEntry {
public:
    virtual ~IPathEntry() = default;

    virtual AbsoluteIRI const& GetLocation() const = 0;
    virtual PathEntryType GetType() const = 0;
    /// Empty when the folder has none.
    virtual std::shared_ptr<IPathEntry const> GetPrivateFolder() const = 0;
    /// Sorted.
    virtual std::vector<FileName> GetFileNames() const = 0;
    virtual FilenameMatcher GetFilenameMatcher(FilenameMatchingPolicy policy) const = 0;
    /// The file whose extension stands latest in the target's list comes first.
    virtual std::vector<PathItem> Find(SearchTarget const& target,
                                       FilenameMatchingPolicy policy) const = 0;
    /// The first item that Find would give, or null.
    virtual std::unique_ptr<PathItem> FindItem(std::u16string_view stem,
                                               std::span<std::u16string const> extensions,
                                               FilenameMatchingPolicy policy) const = 0;
};

using PathEntryPtr = std::shared_ptr<IPathEntry const>;
using PathEntries = std::vector<PathEntryPtr>;

class BVG_EXPORT IPathEntryFactory {
public:
    virtual ~IPathEntryFactory() = default;
    /// The folder's entry, which is made and listed only when the context has none yet. Raises
    /// vfs::Exception for a folder that is missing or unreadable.
    virtual PathEntryPtr CreateEntry(AbsoluteIRI const& folder) = 0;
};

/// The active context's factory; never null.
BVG_EXPORT IPathEntryFactory* GetPathEntryFactory();

}  // namespace Brennvik::PathManagement
