// Dropping what a change of the path, of a folder or of the extensions has made stale.
//
// The host's hooks and class system may re-enter the dispatcher, so no list is walked in place
// while they are called.
#include <algorithm>
#include <utility>

#include "dispatcher/BuiltinFolderTable.hpp"
#include "dispatcher/FuncidxTuple.hpp"
#include "dispatcher/codecs.hpp"
#include "g_dispatcher2/Glm_file.hpp"
#include "g_dispatcher2/messages.hpp"
#include "g_dispatcher2/path_names.hpp"
#include "handles/GPrivatesTuple.hpp"
#include "search/Gpathctx.hpp"
#include "search/extension_rank.hpp"

using namespace Brennvik::PathManagement;

namespace {

struct FunctionId {
    int funcidx;
    int typeidx;
};

FunctionId IdOf(Gfh_GANTRO_fn const* function) {
    return {function->get_funcidx(), function->get_typeidx()};
}

/// The main functions of a folder's modules, oldest first.
std::vector<FunctionId> FunctionsInFolder(Gdispatcher const& dispatcher, char16_t const* hdir,
                                          bool only_changed) {
    std::vector<FunctionId> functions;
    auto const folder = dispatcher.folder_modules.find(hdir);
    if (folder == dispatcher.folder_modules.end()) return functions;

    for (Glm_file const* module : folder->second) {
        Gfh_GANTRO_fn const* const main = module->get_FunctionHandle();
        if (main && (!only_changed || module->has_timestamp_changed())) {
            functions.push_back(IdOf(main));
        }
    }
    return functions;
}

std::vector<FunctionId> BuiltinsAt(Gdispatcher const& dispatcher, char16_t const* location) {
    std::vector<FunctionId> builtins;
    auto const& table = dispatcher.builtin_folders->handles;
    if (auto const found = table.find(location); found != table.end()) {
        std::transform(found->second.begin(), found->second.end(), std::back_inserter(builtins),
                       IdOf);
    }
    return builtins;
}

void ClearPrivateTable(Gdispatcher const& dispatcher, char16_t const* hdir) {
    auto const table = dispatcher.private_folders.find(hdir);
    if (table != dispatcher.private_folders.end()) table->second->clear();
}

void ClearEverythingSilently(Gdispatcher& dispatcher) {
    dispatcher.clear_FuncidxTuples(Gdispatcher::Silent);
    dispatcher.clear_Privates(false);
}

/// Folders are announced as removed while they are still on the path, where a hook's lookup can
/// find them again. This drops such answers once the folders have gone.
void ForgetLeavingFolders(Gdispatcher& dispatcher) {
    for (char16_t const* hdir : std::exchange(dispatcher.leaving_folders, {})) {
        ClearPrivateTable(dispatcher, hdir);
        for (FunctionId const builtin :
             BuiltinsAt(dispatcher, dispatcher.get_htoolbox_location(hdir))) {
            if (builtin.typeidx == 0)
                dispatcher.clear_FuncidxTuple(builtin.funcidx, Gdispatcher::Silent);
        }
        for (FunctionId const function : FunctionsInFolder(dispatcher, hdir, false)) {
            dispatcher.clear_FuncidxTuple(function.funcidx, Gdispatcher::Silent);
        }
    }
}

/// Runs one step of an invalidation. After a failed event its error has nowhere to go, since the
/// first one is on its way out, and must not cost the steps that remain.
template <class Step>
void RunStep(Gdispatcher const& dispatcher, Step const& step) {
    try {
        step();
    } catch (...) {
        if (!dispatcher.finishing_failed_event) throw;
    }
}

void SendRefresh(Gdispatcher const& dispatcher, std::vector<int> funcidxs,
                 std::vector<int> typeidxs) {
    if (dispatcher.finishing_failed_event) return;
    bool const none = funcidxs.empty();
    dispatcher.path_notification->refresh_notification(static_cast<int>(funcidxs.size()),
                                                       none ? nullptr : funcidxs.data(),
                                                       none ? nullptr : typeidxs.data());
}

void RecheckRemovedBuiltinFolder(Gdispatcher const& dispatcher) {
    if (!dispatcher.removed_builtin_folder) return;
    if (dispatcher.GetCurrentPath()->FindEntry(GetIRIFromString(dispatcher.removed_builtin_folder),
                                               FindEntryMode::AnySpelling)) {
        dispatcher.builtin_folders->on_path[dispatcher.removed_builtin_location] = true;
    }
}

/// The class and the package that a folder belongs to; each is empty when there is none.
struct FolderOwners {
    explicit FolderOwners(IPathEntry const& entry) {
        namespace Utilities = Brennvik::Dispatcher::Utilities;
        // A "+" or "@" above a plain folder is only part of its address.
        if (entry.GetType() == PathEntryType::Folder) return;

        AbsoluteIRI const& location = entry.GetLocation();
        std::vector<char16_t> name(location.getPath().size() + 1);
        Utilities::GetClassNameFromPath(location, name.data(), name.size());
        class_name = name.data();
        Utilities::GetPackageNameFromPath(location, name.data(), name.size());
        package_name = name.data();
    }

    std::u16string class_name;
    std::u16string package_name;
};

void ScanFiles(Gdispatcher& dispatcher, IPathEntry const& entry, char16_t const* hdir,
               char16_t const* location, bool test_timestamps) {
    auto const& converter = GetThreadCodecvtUstringToString("UTF-8");
    FolderOwners const owners(entry);
    FilenameMatcher const matches =
        entry.GetFilenameMatcher(FilenameMatchingPolicy::FileSystemDefault);

    for (FileName const& file : entry.GetFileNames()) {
        int const rank = gdExtensionRank(matches, dispatcher.extension_strings, file.extension);
        if (std::cmp_greater(rank, dispatcher.extension_strings.size()) || file.name.empty()) {
            continue;
        }
        RunStep(dispatcher, [&] {
            dispatcher.UpdateFuncidxTupleCacheForFoundItem(
                converter, hdir, file.name, owners.class_name.c_str(), owners.package_name.c_str(),
                location, rank, test_timestamps);
        });
    }
}

/// Whether the name's cached function is a file of this folder that a file of `rank` cannot beat.
bool CachedFileStays(Gdispatcher& dispatcher, FunctionId function, char16_t const* hdir, int rank) {
    Gfh_GANTRO_fn const* const cached =
        dispatcher.cache_lookup(function.funcidx, {function.typeidx, function.typeidx});
    if (!cached || cached->get_LoadModule()->get_hdir() != hdir) return false;

    char16_t const* const extension = dispatcher.unicode_names->insert(
        dispatcher.get_extension(cached->get_LoadModule()->get_hFullPath()));
    return rank <= dispatcher.get_iExtension(extension, false) + 1;
}

}  // namespace

void Gdispatcher::PathEventAdded(InvalidateReason reason) { InvalidateAll(reason); }

void Gdispatcher::PathEventAdded(InvalidateReason reason, IPathEntry const& entry) {
    invalidate_lookups(reason, entry);
}

void Gdispatcher::PathEventFailed(std::span<Notice const> unsent) noexcept {
    // The builtin folders, the private folders that came and the class system still need the rest.
    bool const was_finishing = std::exchange(finishing_failed_event, true);
    for (Notice const& notice : unsent) RunStep(*this, [&] { notice.SendTo(*this); });
    finishing_failed_event = was_finishing;
    ClearEverythingSilently(*this);
}

void Gdispatcher::InvalidateAll(InvalidateReason reason) {
    switch (reason) {
        case PathChangeBegin:
            removed_builtin_location = removed_builtin_folder = nullptr;
            [[fallthrough]];
        case PathChangeBeginKeepBuiltinFolders:
            refresh_funcidxs.clear();
            refresh_typeidxs.clear();
            break;
        case PathChangeEnd:
        case PathChangeEndNoBuiltinRecheck:
            ForgetLeavingFolders(*this);
            if (use_refresh_notification || !refresh_funcidxs.empty()) {
                SendRefresh(*this, refresh_funcidxs, refresh_typeidxs);
            }
            if (reason == PathChangeEnd) RecheckRemovedBuiltinFolder(*this);
            break;
        default:
            try {
                clear_FuncidxTuples(Notify);
            } catch (...) {
                ClearEverythingSilently(*this);
                throw;
            }
            clear_Privates(false);
    }
}

void Gdispatcher::invalidate_lookups(InvalidateReason reason, IPathEntry const& entry) {
    if (char16_t const* const hdir = PathContextOf(*this).intern_entry_folder(entry)) {
        InvalidateAllInEntry(reason, entry, hdir);
    }
}

void Gdispatcher::InvalidateAllInEntry(InvalidateReason reason, IPathEntry const& entry,
                                       char16_t const* hdir) {
    if (reason == EntryRemoved) leaving_folders.push_back(hdir);
    if (reason == EntryAdded) ForgetLeavingFolders(*this);
    // Also for a folder that comes: its table may have been filled while no event reached it.
    ClearPrivateTable(*this, hdir);

    char16_t const* const location = get_htoolbox_location(hdir);
    if (location && invalidate_builtins(location, reason) && reason == EntryRemoved) {
        removed_builtin_location = location;
        removed_builtin_folder = hdir;
    }

    bool const test_timestamps = execution_stack && reason == EntryRefreshed;
    if (reason != EntryAdded) {
        for (FunctionId const function : FunctionsInFolder(*this, hdir, test_timestamps)) {
            update_cache(function.funcidx, function.typeidx, function.typeidx);
        }
    }
    if (reason != EntryRemoved) ScanFiles(*this, entry, hdir, location, test_timestamps);
}

bool Gdispatcher::invalidate_builtins(char16_t const* location, InvalidateReason reason) {
    if (!builtin_folders->handles.contains(location)) return false;

    for (FunctionId const builtin : BuiltinsAt(*this, location)) {
        if (builtin.typeidx == 0) {
            clear_FuncidxTuple(builtin.funcidx, Silent);
        } else {
            RunStep(*this, [&] { object_system->ForgetMethod(builtin.typeidx, builtin.funcidx); });
        }
    }
    builtin_folders->on_path[location] = reason != EntryRemoved;
    return true;
}

void Gdispatcher::UpdateFuncidxTupleCacheForFoundItem(
    tq::i18n::codecvt_ustring_to_string const& converter, char16_t const* hdir,
    std::u16string const& name, char16_t const* class_name, char16_t const* package_name,
    char16_t const* location, int rank, bool test_timestamps) {
    auto const intern = [&](std::u16string_view text) {
        return intern_name(converter.convert(text));
    };
    auto const update = [&](int funcidx, int typeidx) {
        if (test_timestamps && CachedFileStays(*this, {funcidx, typeidx}, hdir, rank)) return;
        update_cache(funcidx, typeidx != 0 ? typeidx : kFirstUserTypeIndex, typeidx);
    };

    std::u16string const full_name = *package_name ? package_name + (u'.' + name) : name;
    int const funcidx = get_hfuncname_to_funcidx(intern(full_name));

    if (!*class_name) {
        if (funcidx == 0) return;
        char16_t const* const builtin_location = get_hbi(funcidx);
        if (builtin_location && builtin_location != location && !finishing_failed_event) {
            gxWarningMsgId(GANTRO::dispatcher::nameConflict(full_name));
        }
        update(funcidx, 0);
        return;
    }

    // A package's class is constructed by its full name, but its methods go by their bare names.
    int const typeidx = object_system->GetTypeIndex(intern(class_name));
    if (*package_name && funcidx != 0) update(funcidx, typeidx);

    char const* const method_name = intern(name);
    if (int const method = get_hfuncname_to_funcidx(method_name)) {
        update(method, typeidx);
    } else if (typeidx != 0) {
        object_system->NoteMethod(typeidx, set_hfuncname_to_funcidx(method_name));
    }
}

void Gdispatcher::update_cache(int funcidx, int typeidx_for_class_system, int typeidx_for_host) {
    if (typeidx_for_class_system != 0) {
        RunStep(*this, [&] { object_system->NoteMethod(typeidx_for_class_system, funcidx); });
    }
    if (typeidx_for_host != 0) SendRefresh(*this, {funcidx}, {typeidx_for_host});
    preUpdateCache(funcidx, typeidx_for_host);
    clear_FuncidxTuple(funcidx, Silent);
}

void Gdispatcher::preUpdateCache(int funcidx, int typeidx) {
    FuncidxTuple& record = RecordOf(*this, funcidx);
    if (!use_refresh_notification) {
        if (!finishing_failed_event) record.NotifyRebindOfCachedHandles();
    } else if (record.has_builtin) {
        refresh_funcidxs.push_back(funcidx);
        refresh_typeidxs.push_back(typeidx);
    }
}
