#include "g_dispatcher2/call_frame.hpp"

#include <utility>

#include "g_dispatcher2/Gdispatcher.hpp"
#include "handles/closing_frame.hpp"

namespace {

/// Names the opening or closing frame to the dispatcher for its lifetime.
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

gdFunctionCallProtectedDispatcher::gdFunctionCallProtectedDispatcher(Gfh_GANTRO_fn* function,
                                                                     bool log,
                                                                     Gdispatcher* dispatcher,
                                                                     bool push)
    : FunctionExecutionFrame(nullptr, function), dispatcher_(dispatcher) {
    function->increment_use_count();
    ClosingFrame opening{function->get_LoadModule()};
    try {
        ClosingScope const scope(*dispatcher, opening);
        if (IExecutionFrameStack* const stack = push ? dispatcher->frame_stack.get() : nullptr) {
            stack->Push(this);
            stack_ = stack;
        }
        entry_logged_ = log && dispatcher->logger->log_function_entry(function);
    } catch (...) {
        close(!opening.module_waits);
        throw;
    }
    if (!dispatcher->execution_stack) {
        previous_ = std::exchange(dispatcher->frame_list, this);
        linked_ = true;
    }
}

gdFunctionCallProtectedDispatcher::~gdFunctionCallProtectedDispatcher() {
    if (linked_) dispatcher_->frame_list = previous_;
    if (entry_logged_) dispatcher_->logger->log_function_exit(function());
    close(false);
}

void gdFunctionCallProtectedDispatcher::close(bool uncount_only) {
    // A kind's unload may delete the function, so afterwards only the module is used, and only
    // when it is waiting for this frame.
    ClosingFrame closing{function()->get_LoadModule()};
    closing.uncount_only = uncount_only;
    {
        StackExit const leave(stack_);
        ClosingScope const scope(*dispatcher_, closing);
        function()->decrement_use_count();
    }
    if (closing.module_waits) closing.module->check_unload();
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
