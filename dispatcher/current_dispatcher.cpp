// The dispatcher that a context's code reaches when it has none at hand.
#include "dispatcher/scopes.hpp"
#include "g_dispatcher2/Gdispatcher.hpp"
#include "platform/context/context.hpp"

struct DispatcherState {
    /// A dispatcher reads and writes `current` while it goes, so the record must still be whole.
    ~DispatcherState() { owned.reset(); }

    std::unique_ptr<Gdispatcher> owned;
    Gdispatcher* current = nullptr;
};

namespace {

using StateSlot = velmar::jvr::Slot<DispatcherState>;

/// A dispatcher may outlive its context, and still unloads its modules then.
void MakeCurrentIfContextIsActive(Gdispatcher* dispatcher) {
    if (velmar::jvr::Detail<velmar::jvr::scope::Gvm>::isRequiredContextActive()) {
        Gdispatcher::setDispatcher(dispatcher);
    }
}

}  // namespace

Gdispatcher* Gdispatcher::getDispatcher() {
    DispatcherState const* state = StateSlot::find();
    return state ? state->current : nullptr;
}

void Gdispatcher::setDispatcher(Gdispatcher* dispatcher) { StateSlot::get().current = dispatcher; }

void Gdispatcher::setDispatcher(std::unique_ptr<Gdispatcher> dispatcher) {
    DispatcherState& state = StateSlot::get();
    state.owned = std::move(dispatcher);
    state.current = state.owned.get();
}

CurrentDispatcherScope::CurrentDispatcherScope(Gdispatcher* dispatcher)
    : previous_(Gdispatcher::getDispatcher()) {
    MakeCurrentIfContextIsActive(dispatcher);
}

CurrentDispatcherScope::~CurrentDispatcherScope() { MakeCurrentIfContextIsActive(previous_); }
