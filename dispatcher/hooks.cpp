/*
 * Gives the logging and path hooks bodies that do nothing, and defines one shared default object
 * of each class for the dispatcher.
 */
#include "g_dispatcher2/hooks.hpp"

#include "g_dispatcher2/Gdispatcher.hpp"

// The only hook here with an answer: it is true for whatever function is passed.
bool gdLogging::log_function_entry(Gfh_GANTRO_fn*) { return true; }
void gdLogging::log_function_exit(Gfh_GANTRO_fn*) {}
gdLogging::~gdLogging() = default;

void gdPathNotification::refresh_notification(int, int*, int*) {}
void gdPathNotification::function_clear_notification(Gfh_GANTRO_fn*) {}
void gdPathNotification::function_delete_notification(Gfh_GANTRO_fn*) {}
void gdPathNotification::function_rebind_notification(Gfh_GANTRO_fn*) {}
gdPathNotification::~gdPathNotification() = default;

gdLogging Gdispatcher::gdlogDefault;
gdPathNotification Gdispatcher::gdpnDefault;
