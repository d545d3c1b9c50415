// What the disk says about one folder.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/search_path/path_entry.hpp"
#include "platform/storage/disk_internal.hpp"

namespace Brennvik::PathManagement {

PathEntryType TypeOfFolder(std::u16string_view name);

/// The one spelling of a folder: links are resolved, except that a special folder keeps its name
/// and its place, from which its meaning comes. Raises vfs::Exception.
AbsoluteIRI SpellingOf(AbsoluteIRI const& folder);

struct Listing {
    /// Sorted. Names that are not UTF-8 or have no stem are passed over.
    std::vector<FileName> files;
    /// Those that a folder of this type brings: the private folder, the classes, the packages.
    std::vector<std::u16string> special_folders;
    /// Set only when an equal stamp proves that the listing is still true.
    std::optional<velmar::storage::vfs::Stamp> proof;
};

/// Raises vfs::Exception for a folder that is missing or unreadable.
Listing ReadListing(AbsoluteIRI const& folder);

/// False also when only reading the folder could tell.
bool IsProvenCurrent(Listing const& listing, AbsoluteIRI const& folder);

}  // namespace Brennvik::PathManagement
