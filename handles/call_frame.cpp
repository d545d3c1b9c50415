#include "g_dispatcher2/call_frame.hpp"

#include <utility>

#include "g_dispatcher2/Gdispatcher.hpp"

gdFunctionCallProtectedDispatcher::gdFunctionCallProtectedDispatcher(Gfh_GANTRO_fn* function,
                                                                     bool log,
                                                                     Gdispatcher* dispatcher,
                                                                     bool push)
    : FunctionExecutionFrame(push ? dispatcher->frame_stack.get() : nullptr, function),
      entry_logged_(log && dispatcher->logger->log_function_entry(function)),
      dispatcher_(dispatcher) {
    function->increment_use_count();
    if (!dispatcher->execution_stack) {
        previous_ = std::exchange(dispatcher->frame_list, this);
        linked_ = true;
    }
}

gdFunctionCallProtectedDispatcher::~gdFunctionCallProtectedDispatcher() {
    if (linked_) dispatcher_->frame_list = previous_;
    if (entry_logged_) dispatcher_->logger->log_function_exit(function());
    function()->decrement_use_count();  // comes last: it may delete the function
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
