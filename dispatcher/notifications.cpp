// Telling the host and its class system that names may resolve differently.
#include "dispatcher/FuncidxTuple.hpp"
#include "dispatcher/handle_watch.hpp"
#include "dispatcher/invalidation.hpp"
#include "handles/rebind_notice.hpp"

void SendRefresh(Gdispatcher const& dispatcher, std::vector<int> funcidxs,
                 std::vector<int> typeidxs) {
    if (dispatcher.finishing_failed_event) return;
    bool const none = funcidxs.empty();
    dispatcher.path_notification->refresh_notification(static_cast<int>(funcidxs.size()),
                                                       none ? nullptr : funcidxs.data(),
                                                       none ? nullptr : typeidxs.data());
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

void Gdispatcher::NotifyOfFunctionRebindForAllFunctions() {
    // From copies: a hook may add and remove modules and handles. What it adds has no turn.
    // What a hook deletes before its turn is null in them.
    std::vector<Glm_GANTRO_fn*> modules = load_modules;
    std::vector<Gfh_GANTRO_fn*> handles;
    ListWatch const module_watch(modules);
    ListWatch const handle_watch(handles);
    for (Glm_GANTRO_fn* const& module : modules) {
        if (!module || !module->is_loaded()) continue;
        handles.assign(module->get_FunctionHandles().begin(), module->get_FunctionHandles().end());
        for (Gfh_GANTRO_fn* const& function : handles) {
            if (function) gdNotifyRebind(*this, *function);
        }
    }
}

void Gdispatcher::takeOwnershipOfPathNotification(gdPathNotification* notification) {
    if (path_notification != notification && path_notification != &gdpnDefault) {
        delete path_notification;
    }
    path_notification = notification;
    use_refresh_notification = notification->use_refresh_notification;
}
