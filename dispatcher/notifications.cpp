// Telling the host and its class system that names may resolve differently.
#include "dispatcher/FuncidxTuple.hpp"
#include "dispatcher/invalidation.hpp"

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
    // By position, and read anew each time: a hook may add and remove modules and handles.
    auto const handles_of = [this](std::size_t position) -> std::span<Gfh_GANTRO_fn* const> {
        if (position >= load_modules.size() || !load_modules[position]->is_loaded()) return {};
        return load_modules[position]->get_FunctionHandles();
    };
    for (std::size_t module = 0; module < load_modules.size(); ++module) {
        for (std::size_t position = 0; position < handles_of(module).size(); ++position) {
            if (Gfh_GANTRO_fn* const function = handles_of(module)[position]) {
                path_notification->function_rebind_notification(function);
                function->notify_rebind_event_subscribers();
            }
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
