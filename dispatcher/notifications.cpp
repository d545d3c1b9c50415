// The object through which the host hears that names may resolve differently.
#include "g_dispatcher2/Gdispatcher.hpp"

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
