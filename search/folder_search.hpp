// What the users of the file search share.
#pragma once

#include <string>
#include <vector>

#include "g_dispatcher2/Gdispatcher.hpp"
#include "g_dispatcher2/gdSearch.hpp"

/// The kinds of entry for a search that passes over class, package and private folders.
inline constexpr Brennvik::PathManagement::PathEntryType kPlainFolders[] = {
    Brennvik::PathManagement::PathEntryType::Folder};

inline std::u16string gdFullPathOf(Brennvik::PathManagement::PathItem const& item) {
    return Brennvik::PathManagement::GetStringFromIRI(
        velmar::storage::vfs::CanonicalAbsoluteIRI(item.folder, item.name + item.extension));
}

/// The function of the first file of a name in `place`, a path entry or a whole path; or null.
template <class Place>
Gfh_GANTRO_fn* gdSearchFolderForFunction(Gdispatcher& dispatcher, Place const& place,
                                         std::vector<std::u16string> const& extensions,
                                         std::u16string const& name) {
    // To the search, the empty name means every file.
    if (name.empty()) return nullptr;
    char16_t const* path = nullptr;
    gdSearchFile(name, extensions, place, &path);
    return dispatcher.create_fh_GANTRO_fn(path);
}
