// The notice that a name which meant a handle may now mean another.
#pragma once

#include <boost/signals2.hpp>

#include "g_dispatcher2/Gdispatcher.hpp"

/// Tells the host, and then the handle's own subscribers. The host's hook may delete the handle,
/// whose subscribers have then heard that it went.
inline void gdNotifyRebind(Gdispatcher const& dispatcher, Gfh_GANTRO_fn& function) {
    bool is_alive = true;
    boost::signals2::scoped_connection const watch =
        function.add_clear_event_subscriber([&is_alive] { is_alive = false; });
    dispatcher.path_notification->function_rebind_notification(&function);
    if (is_alive) function.notify_rebind_event_subscribers();
}
