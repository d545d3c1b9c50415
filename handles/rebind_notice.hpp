// The notice that a name which meant a handle may now mean another.
#pragma once

#include "dispatcher/handle_watch.hpp"
#include "g_dispatcher2/Gdispatcher.hpp"

/// Tells the host, and then the handle's own subscribers. The host's hook may delete the handle,
/// whose subscribers have then heard that it went.
inline void gdNotifyRebind(Gdispatcher const& dispatcher, Gfh_GANTRO_fn& function) {
    LifeWatch const watch(&function);
    dispatcher.path_notification->function_rebind_notification(&function);
    if (!watch.lost()) function.notify_rebind_event_subscribers();
}

/// Tells of the name's first builtin that is no method, which a newcomer to the name's public
/// handles may shadow. In batched mode the host hears of it with the refresh instead.
void gdNotifyShadowedBuiltin(Gdispatcher const& dispatcher, int funcidx);
