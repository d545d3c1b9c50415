// Work that must be done even though a hook of the host fails.
#pragma once

#include <exception>

#include "g_dispatcher2/Gdispatcher.hpp"
#include "platform/events/event_manager.hpp"

/// Calls both. An error of `notify` passes on only after the change.
template <class Notify, class Change>
void NotifyAndChange(Notify const& notify, Change const& change) {
    try {
        notify();
    } catch (...) {
        change();
        throw;
    }
    change();
}

/// Runs a step of a destructor that calls the host. Its error has no caller to go to, and must not
/// cost the steps that remain, so it goes where those of event handlers go.
template <class Step>
void RunTeardownStep(Gdispatcher const& dispatcher, Step const& step) noexcept {
    try {
        step();
    } catch (...) {
        dispatcher.event_manager->processExceptionFromEventHandler(std::current_exception());
    }
}
