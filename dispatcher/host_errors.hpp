// Work that must be done even though a hook of the host fails.
#pragma once

#include <exception>
#include <utility>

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

/// Hands on an error of a hook that a destructor called. It has no caller to go to, so it goes
/// where those of event handlers go.
inline void HandOnTeardownError(Gdispatcher const& dispatcher, std::exception_ptr error) noexcept {
    dispatcher.event_manager->processExceptionFromEventHandler(std::move(error));
}

/// Runs a step of a destructor that calls the host. Its error must not cost the steps that remain.
template <class Step>
void RunTeardownStep(Gdispatcher const& dispatcher, Step const& step) noexcept {
    try {
        step();
    } catch (...) {
        HandOnTeardownError(dispatcher, std::current_exception());
    }
}
