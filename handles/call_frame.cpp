#include "g_dispatcher2/call_frame.hpp"

#include <utility>

#include "dispatcher/handle_watch.hpp"
#include "g_dispatcher2/Gdispatcher.hpp"
#include "g_dispatcher2/Glm_GANTRO_fn_impl.hpp"
#include "handles/closing_frame.hpp"

namespace {

/// Names the closing frame to the dispatcher for its lifetime.
class ClosingScope {
public:
    ClosingScope(Gdispatcher& dispatcher, ClosingFrame& frame)
        : dispatcher_(dispatcher), frame_(frame) {
        frame.outer = std::exchange(dispatcher.closing_frame, &frame);
    }
    ~ClosingScope() { dispatcher_.closing_frame = frame_.outer; }
    ClosingScope(ClosingScope const&) = delete;
    ClosingScope& operator=(ClosingScope const&) = delete;

private:
    Gdispatcher& dispatcher_;
    ClosingFrame& frame_;
};

/// Pops a frame from the host's stack on every exit; with a null stack, nothing.
class StackExit {
public:
    explicit StackExit(IExecutionFrameStack* stack) : stack_(stack) {}
    ~StackExit() {
        if (stack_) stack_->Pop();
    }
    StackExit(StackExit const&) = delete;
    StackExit& operator=(StackExit const&) = delete;

private:
    IExecutionFrameStack* stack_;
};

}  // namespace

[[gnu::always_inline]] inline void gdFunctionCallProtectedDispatcher::close(bool uncount_only) {
    // Nearly always no clear waits, and lowering the counts cannot unload the module.
    if (!module_->clear_pending_) [[likely]] {
        StackExit const leave(stack_);
        function()->decrement_use_count();
        return;
    }
    close_for_clear(uncount_only);
}

// Begins a cache line, as the lookup does, so that the speed of a call does not depend on the size
// of the code that the linker puts before it.
[[gnu::aligned(64)]] gdFunctionCallProtectedDispatcher::gdFunctionCallProtectedDispatcher(
    Gfh_GANTRO_fn* function, bool log, Gdispatcher* dispatcher, bool push)
    : FunctionExecutionFrame(nullptr, function),
      dispatcher_(dispatcher),
      // The library's base is the one kind of module.
      module_(static_cast<Glm_GANTRO_fn_impl*>(function->get_LoadModule())) {
    function->increment_use_count();
    // The host's hooks may clear the module meanwhile, which then waits for the call. Should the
    // host refuse the call, that clear completes as the frame closes; one that waited from before
    // goes on waiting for a call that runs.
    unsigned const asked = module_->waits_asked_;
    try {
        if (IExecutionFrameStack* const stack = push ? dispatcher->frame_stack.get() : nullptr) {
            stack->Push(this);
            stack_ = stack;
        }
        entry_logged_ = log && dispatcher->logger->log_function_entry(function);
    } catch (...) {
        close(module_->waits_asked_ == asked);
        throw;
    }
    if (!dispatcher->execution_stack) {
        previous_ = std::exchange(dispatcher->frame_list, this);
        linked_ = true;
    }
}

// Begins a cache line, as the lookup does, so that the speed of a call does not depend on the size
// of the code that the linker puts before it.
[[gnu::aligned(64)]] gdFunctionCallProtectedDispatcher::~gdFunctionCallProtectedDispatcher() {
    if (linked_) dispatcher_->frame_list = previous_;
    if (entry_logged_) dispatcher_->logger->log_function_exit(function());
    close(false);
}

[[gnu::cold, gnu::noinline]] void gdFunctionCallProtectedDispatcher::close_for_clear(
    bool uncount_only) {
    // A kind's unload may delete the function, so afterwards only the module is used, and only
    // when it is waiting for this frame. The host's Pop may call the module's functions, which
    // load it again and unload it as they end: the record stands until Pop returned, so that the
    // module waits for this frame still, and goes once, here. Should the host delete it meanwhile,
    // the watch forgets it.
    ClosingFrame closing{module_};
    closing.uncount_only = uncount_only;
    PointersWatch const watch(closing.module);
    {
        ClosingScope const scope(*dispatcher_, closing);
        StackExit const leave(stack_);
        function()->decrement_use_count();
    }
    if (closing.module_waits && closing.module) closing.module->check_unload();
}

ClassContextTracker::ClassContextTracker(int typeidx, bool is_class_part, Gdispatcher* dispatcher)
    : dispatcher_(dispatcher) {
    if (dispatcher_) dispatcher_->class_contexts.push_back({typeidx, is_class_part});
}

ClassContextTracker::~ClassContextTracker() {
    if (dispatcher_) dispatcher_->class_contexts.pop_back();
}

Gfunction_handle* gdResolveFunctionFromgxFunctionHandle(Gdispatcher& dispatcher,
                                                        gxArray_tag const* handle, int nin,
                                                        gxArray_tag** ins) {
    return dispatcher.handle_resolver ? dispatcher.handle_resolver(handle, nin, ins) : nullptr;
}
