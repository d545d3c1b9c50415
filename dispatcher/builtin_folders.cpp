// Where builtins stand on the search path: each at the place of its toolbox folder.
#include <string_view>

#include "dispatcher/BuiltinFolderTable.hpp"
#include "dispatcher/erase_last.hpp"
#include "dispatcher/names.hpp"
#include "g_dispatcher2/Gdispatcher.hpp"
#include "platform/search_path/path.hpp"
#include "platform/storage/file.hpp"

namespace {

namespace paths = Brennvik::PathManagement;

/// The one location that counts as on the path before any path event says so.
constexpr std::u16string_view kLocalLocation = u"local";

/// The end of `folder` that lies below `root`, ignoring letter case; empty when it is not below.
std::u16string_view PartBelow(std::u16string_view root, std::u16string_view folder) {
    // Roots may come with or without a closing slash. Without this cut, the separator would not
    // stand at index `root.size()`, where the next check looks for it.
    if (root.ends_with(u'/')) root.remove_suffix(1);
    // The size test comes first and keeps the index in range. Asking for a slash there stops
    // "/m/tool" from claiming "/m/toolbox/x". With root "/m/toolbox" (10 characters),
    // "/m/toolbox/local" has its slash at index 10, and the answer is "local".
    if (folder.size() <= root.size() || folder[root.size()] != u'/') return {};
    if (!EqualIgnoringCase(folder.substr(0, root.size()), root)) return {};
    return folder.substr(root.size() + 1);
}

/// Null when there is no such folder.
char16_t const* RealFolder(Gdispatcher const& dispatcher, char16_t const* root,
                           char16_t const* location) try {
    velmar::storage::vfs::File const folder(
        {paths::GetIRIFromString(root), location},
        Brennvik::GantroStorageSystem::GetStorageSystemReference());
    return dispatcher.unicode_names->insert(paths::GetStringFromIRI(folder.getCanonicalLocation()));
} catch (velmar::storage::vfs::Exception const&) {
    return nullptr;
} catch (velmar::storage::vfs::InvalidIRIException const&) {
    return nullptr;
}

}  // namespace

// The folder work is done once for a location, at its first builtin; later builtins only join the
// list.
void BuiltinFolderTable::Add(Gdispatcher const& dispatcher, Gfh_GANTRO_fn* builtin,
                             char16_t const* location) {
    if (!handles.contains(location)) {
        locations.push_back(location);
        on_path.try_emplace(location, location == kLocalLocation);
        for (char16_t const* root : dispatcher.toolbox_roots) {
            if (auto const* folder = RealFolder(dispatcher, root, location)) {
                // If two locations lead to the same real folder, the first one added keeps it.
                by_real_folder.try_emplace(folder, location);
            }
        }
    }
    // This creates the list that marks the location as known, so it must come after the test
    // above. A builtin added twice is listed twice, and each erase takes one away.
    handles[location].push_back(builtin);
}

// An emptied list stays in the table, so the location still counts as known and keeps its path
// flag. An unknown location is passed over.
void Gdispatcher::erase_from_builtin_folder(Gfh_GANTRO_fn* builtin, char16_t const* location) {
    auto const folder = builtin_folders->handles.find(location);
    if (folder != builtin_folders->handles.end()) EraseLast(folder->second, builtin);
}

char16_t const* Gdispatcher::get_htoolbox_location(char16_t const* hdir) const {
    if (!hdir) return nullptr;
    auto const real = builtin_folders->by_real_folder.find(hdir);
    if (real != builtin_folders->by_real_folder.end()) return real->second;

    // Reached when `hdir` is not a recorded real folder. The first root that contains it decides;
    // a root itself has an empty part and so gives no location.
    for (char16_t const* root : toolbox_roots) {
        // Being the end of `hdir`, the view is terminated.
        std::u16string_view const location = PartBelow(root, hdir);
        if (!location.empty()) return unicode_names->insert(location.data());
    }
    return nullptr;
}

// A location that has no flag counts as off the path.
bool Gdispatcher::isBuiltinOnPath(int funcidx) const {
    auto const flag = builtin_folders->on_path.find(get_hbi(funcidx));
    return flag != builtin_folders->on_path.end() && flag->second;
}

paths::PathEntryPtr Gdispatcher::findBuiltinDir(IPath const& path, int funcidx) const {
    char16_t const* const location = get_hbi(funcidx);
    if (!location) return nullptr;
    // The order of the roots, not that of the path, decides when the folder is on the path under
    // several roots.
    for (char16_t const* root : toolbox_roots) {
        paths::AbsoluteIRI const folder(paths::GetIRIFromString(root), location);
        if (auto entry = path.FindEntry(folder, paths::FindEntryMode::AnySpelling)) return entry;
    }
    return nullptr;
}

// A builtin that is off the path is never ahead. If the file's folder has no entry, the builtin is
// ahead even when it has no entry either; if only the builtin lacks one, the file wins.
bool Gdispatcher::isBuiltinAheadOnPath(Gfh_GANTRO_fn const* file,
                                       Gfh_GANTRO_fn const* builtin) const {
    int const funcidx = builtin->get_funcidx();
    if (!isBuiltinOnPath(funcidx)) return false;

    paths::PathPtr const path = GetCurrentPath();
    paths::PathEntryPtr const builtin_entry = findBuiltinDir(*path, funcidx);
    auto const& file_folder = file->get_LoadModule()->get_dirIRI();
    paths::PathEntryPtr const file_entry = file_folder ? path->GetEntry(*file_folder) : nullptr;
    // A folder without an entry comes last.
    if (!file_entry || !builtin_entry) return !file_entry;
    // Both entries exist here. Within one folder the builtin wins the tie.
    return file_entry == builtin_entry || !path->IsAheadOf(*file_entry, *builtin_entry);
}
