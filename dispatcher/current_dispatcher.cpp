// The dispatcher that a context's code reaches when it has none at hand.
#include "dispatcher/current_dispatcher.hpp"

#include <atomic>
#include <mutex>
#include <vector>

#include "dispatcher/scopes.hpp"
#include "g_dispatcher2/Gdispatcher.hpp"
#include "platform/context/context.hpp"

struct DispatcherState;

namespace {

/// The records of every context, so that a dispatcher that goes can leave all of them, and not
/// only the active context's. Contexts live on several threads; records come and go with them.
struct StateRegistry {
    std::mutex mutex;
    std::vector<DispatcherState*> states;
};

/// Never destroyed: a context may go after static destruction has begun.
StateRegistry& Registry() {
    static auto* const registry = new StateRegistry;
    return *registry;
}

}  // namespace

struct DispatcherState {
    DispatcherState() {
        StateRegistry& registry = Registry();
        std::scoped_lock const lock(registry.mutex);
        registry.states.push_back(this);
    }
    /// A dispatcher reads and writes `current` while it goes, so the record must still be whole and
    /// still be found.
    ~DispatcherState() {
        owned.reset();
        StateRegistry& registry = Registry();
        std::scoped_lock const lock(registry.mutex);
        std::erase(registry.states, this);
    }
    DispatcherState(DispatcherState const&) = delete;
    DispatcherState& operator=(DispatcherState const&) = delete;

    std::unique_ptr<Gdispatcher> owned;
    /// Written by its context's thread, and cleared by a dispatcher that goes on another thread.
    std::atomic<Gdispatcher*> current = nullptr;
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
    return state ? state->current.load(std::memory_order_relaxed) : nullptr;
}

void Gdispatcher::setDispatcher(Gdispatcher* dispatcher) {
    StateSlot::get().current.store(dispatcher, std::memory_order_relaxed);
}

void Gdispatcher::setDispatcher(std::unique_ptr<Gdispatcher> dispatcher) {
    DispatcherState& state = StateSlot::get();
    state.owned = std::move(dispatcher);
    state.current.store(state.owned.get(), std::memory_order_relaxed);
}

void LeaveEveryContext(Gdispatcher const& dispatcher) {
    StateRegistry& registry = Registry();
    std::scoped_lock const lock(registry.mutex);
    // A slot that owns the dispatcher is the one deleting it, and has let go of it already.
    for (DispatcherState* state : registry.states) {
        auto* expected = const_cast<Gdispatcher*>(&dispatcher);
        state->current.compare_exchange_strong(expected, nullptr, std::memory_order_relaxed);
    }
}

std::vector<Glm_GANTRO_fn*> const& gdCurrentModules() {
    static std::vector<Glm_GANTRO_fn*> const none;
    Gdispatcher const* dispatcher = Gdispatcher::getDispatcher();
    return dispatcher ? dispatcher->load_modules : none;
}

CurrentDispatcherScope::CurrentDispatcherScope(Gdispatcher* dispatcher)
    : previous_(Gdispatcher::getDispatcher()) {
    MakeCurrentIfContextIsActive(dispatcher);
}

CurrentDispatcherScope::~CurrentDispatcherScope() { MakeCurrentIfContextIsActive(previous_); }
