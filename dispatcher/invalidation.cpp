// Dropping what a change of the path, of a folder or of the extensions has made stale.
//
// The host's hooks and class system may re-enter the dispatcher, so no list is walked in place
// while they are called.
#include "dispatcher/invalidation.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

#include "dispatcher/BuiltinFolderTable.hpp"
#include "dispatcher/FuncidxTuple.hpp"
#include "dispatcher/host_errors.hpp"
#include "g_dispatcher2/Glm_file.hpp"
#include "handles/GPrivatesTuple.hpp"
#include "platform/search_path/path.hpp"
#include "search/Gpathctx.hpp"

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

/// Whether a lookup kept a function of the folder for the name.
bool HoldsAnswerFrom(Gdispatcher const& dispatcher, int funcidx, char16_t const* hdir) {
    return std::ranges::any_of(RecordOf(dispatcher, funcidx).dispatch_cache,
                               [&](auto const& entry) {
                                   Glm_GANTRO_fn const* const module =
                                       entry.second ? entry.second->get_LoadModule() : nullptr;
                                   return module && module->get_hdir() == hdir;
                               });
}

/// The host hears of such answers as it heard of the folder's own functions when the folder was
/// announced: a handle that it holds is rebound, or a name with a builtin joins the batch.
void TellOfAnswersFrom(Gdispatcher& dispatcher, char16_t const* hdir) {
    for (FunctionId const function : FunctionsInFolder(dispatcher, hdir, false)) {
        if (!HoldsAnswerFrom(dispatcher, function.funcidx, hdir)) continue;
        dispatcher.preUpdateCache(function.funcidx, function.typeidx);
        dispatcher.clear_FuncidxTuple(function.funcidx, Gdispatcher::Silent);
    }
}

void DropAnswersFrom(Gdispatcher& dispatcher, char16_t const* hdir) {
    ClearPrivateTable(dispatcher, hdir);
    for (FunctionId const builtin :
         BuiltinsAt(dispatcher, dispatcher.get_htoolbox_location(hdir))) {
        dispatcher.clear_FuncidxTuple(builtin.funcidx, Gdispatcher::Silent);
    }
    for (FunctionId const function : FunctionsInFolder(dispatcher, hdir, false)) {
        dispatcher.clear_FuncidxTuple(function.funcidx, Gdispatcher::Silent);
    }
}

/// Folders are announced as removed while they are still on the path, where a hook's lookup can
/// find them again. This drops such answers once the folders have gone. The builtins of a folder
/// are dropped silently, as they were when it was announced.
void ForgetLeavingFolders(Gdispatcher& dispatcher) {
    std::vector<char16_t const*> const folders = std::exchange(dispatcher.leaving_folders, {});
    NotifyAndChange(
        [&] {
            for (char16_t const* hdir : folders) TellOfAnswersFrom(dispatcher, hdir);
        },
        [&] {
            for (char16_t const* hdir : folders) DropAnswersFrom(dispatcher, hdir);
        });
}

void RecheckRemovedBuiltinFolder(Gdispatcher const& dispatcher) {
    if (!dispatcher.removed_builtin_folder) return;
    if (dispatcher.GetCurrentPath()->FindEntry(GetIRIFromString(dispatcher.removed_builtin_folder),
                                               FindEntryMode::AnySpelling)) {
        dispatcher.builtin_folders->on_path[dispatcher.removed_builtin_location] = true;
    }
}

}  // namespace

void Gdispatcher::PathEventAdded(InvalidateReason reason) { InvalidateAll(reason); }

void Gdispatcher::PathEventAdded(InvalidateReason reason, IPathEntry const& entry) {
    invalidate_lookups(reason, entry);
}

void Gdispatcher::PathEventFailed(std::function<void()> const& send_rest) noexcept {
    // The builtin folders, the private folders that came and the class system still need the rest.
    bool const was_finishing = std::exchange(finishing_failed_event, true);
    send_rest();
    finishing_failed_event = was_finishing;
    clear_FuncidxTuples(Silent);
    clear_Privates(false);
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
            NotifyAndChange([this] { clear_FuncidxTuples(Notify); },
                            [this] { clear_Privates(false); });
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

    // The class system comes last, so that it gets the new answer if it looks again at once.
    builtin_folders->on_path[location] = reason != EntryRemoved;
    for (FunctionId const builtin : BuiltinsAt(*this, location)) {
        clear_FuncidxTuple(builtin.funcidx, Silent);
        if (builtin.typeidx != 0) {
            RunStep(*this, [&] { object_system->ForgetMethod(builtin.typeidx, builtin.funcidx); });
        }
    }
    return true;
}
