// The dispatcher that a context's code reaches when it has none at hand.
#include "dispatcher/current_dispatcher.hpp"

#include <atomic>
#include <boost/intrusive/list.hpp>
#include <mutex>
#include <vector>

#include "dispatcher/scopes.hpp"
#include "g_dispatcher2/Gdispatcher.hpp"
#include "platform/context/context.hpp"

struct DispatcherState;

namespace {

/// The records of every context, and the scopes that will make a dispatcher current again, so
/// that a dispatcher that goes can leave all of them, and not only the active context's. Contexts
/// and scopes live on several threads, and come and go with them.
struct StateRegistry {
    std::mutex mutex;
    std::vector<DispatcherState*> states;
    boost::intrusive::list<CurrentDispatcherScope> scopes;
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

/// A dispatcher may outlive its context, and still unloads its modules then. Taken before the
/// registry's lock, since a new record registers itself.
DispatcherState* StateOfActiveContext() {
    bool const active = velmar::jvr::Detail<velmar::jvr::scope::Gvm>::isRequiredContextActive();
    return active ? &StateSlot::get() : nullptr;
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
    for (CurrentDispatcherScope& scope : registry.scopes) {
        if (scope.made_ == &dispatcher) scope.made_ = nullptr;
        if (scope.previous_ == &dispatcher) {
            scope.previous_ = nullptr;
            scope.previous_went_ = true;
        }
    }
}

std::vector<Glm_GANTRO_fn*> const& gdCurrentModules() {
    static std::vector<Glm_GANTRO_fn*> const none;
    Gdispatcher const* dispatcher = Gdispatcher::getDispatcher();
    return dispatcher ? dispatcher->load_modules : none;
}

// Under the lock, so that a dispatcher that goes on another thread is forgotten or left, never
// made current again.
CurrentDispatcherScope::CurrentDispatcherScope(Gdispatcher* dispatcher) : made_(dispatcher) {
    DispatcherState* const state = StateOfActiveContext();
    StateRegistry& registry = Registry();
    std::scoped_lock const lock(registry.mutex);
    previous_ = Gdispatcher::getDispatcher();
    registry.scopes.push_back(*this);
    if (state) state->current.store(dispatcher, std::memory_order_relaxed);
}

CurrentDispatcherScope::~CurrentDispatcherScope() {
    DispatcherState* const state = StateOfActiveContext();
    StateRegistry& registry = Registry();
    std::scoped_lock const lock(registry.mutex);
    registry.scopes.erase(registry.scopes.iterator_to(*this));
    if (!state) return;
    if (!previous_went_) {
        state->current.store(previous_, std::memory_order_relaxed);
    } else {
        Gdispatcher* expected = made_;
        state->current.compare_exchange_strong(expected, nullptr, std::memory_order_relaxed);
    }
}
