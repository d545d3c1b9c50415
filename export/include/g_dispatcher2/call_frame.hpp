// The scope objects that bracket a call. They live on the stack of the dispatcher's thread.
#pragma once

#include "platform/interfaces/execution_stack.hpp"

class Gdispatcher;
class Glm_GANTRO_fn_impl;
class Gfunction_handle;
struct gxArray_tag;

/// A running function as the host's frame stack sees it.
class BVG_EXPORT FunctionExecutionFrame : public AutoPushingExecutionFrame {
public:
    void accept(Brennvik::kve::IFrameVisitor& visitor) const override { visitor.visit(*this); }
    Gfh_GANTRO_fn* function() const { return function_; }

protected:
    FunctionExecutionFrame(IExecutionFrameStack* stack, Gfh_GANTRO_fn* function)
        : AutoPushingExecutionFrame(stack), function_(function) {}

private:
    Gfh_GANTRO_fn* function_;
};

/// Keeps a function's module loaded while it runs, and shows the call to the host's frame stack,
/// the logger and the current-function queries. If construction fails, nothing is left open.
///
/// The function is counted before the host hears of the call, and the frame is off the host's stack
/// before a module that waited for the call may delete itself, since the host's hooks may clear
/// modules and ask which function runs. A call that the host refuses takes its count back and
/// leaves the module as it found it, unless a hook cleared or deleted the module while the frame
/// opened: that completes as the frame closes.
class BVG_EXPORT gdFunctionCallProtectedDispatcher : public FunctionExecutionFrame {
public:
    gdFunctionCallProtectedDispatcher(Gfh_GANTRO_fn* function, bool log, Gdispatcher* dispatcher,
                                      bool push);
    /// Completes a clear that was waiting for this call. An error here ends the process.
    ~gdFunctionCallProtectedDispatcher() override;

    /// The next frame out on the dispatcher's own list.
    gdFunctionCallProtectedDispatcher const* previous() const { return previous_; }

private:
    /// Lowers the counts and leaves the host's stack. With `uncount_only`, for a call that never
    /// ran, a clear that was asked before the call goes on waiting for one that runs.
    void close(bool uncount_only);
    /// The same when a clear of the module waits for its calls to end.
    void close_for_clear(bool uncount_only);

    bool entry_logged_ = false;
    bool linked_ = false;
    Gdispatcher* dispatcher_;
    Glm_GANTRO_fn_impl* module_;  ///< of the function
    gdFunctionCallProtectedDispatcher* previous_ = nullptr;
    /// Where the frame pushed itself. It does so itself, since the base would pop it only after a
    /// module had gone.
    IExecutionFrameStack* stack_ = nullptr;
};

/// Puts a class context on the dispatcher's stack for its lifetime; with no dispatcher, nothing.
class BVG_EXPORT ClassContextTracker {
public:
    ClassContextTracker(int typeidx, bool is_class_part, Gdispatcher* dispatcher);
    ~ClassContextTracker();
    ClassContextTracker(ClassContextTracker const&) = delete;
    ClassContextTracker& operator=(ClassContextTracker const&) = delete;

private:
    Gdispatcher* dispatcher_;
};

/// Asks the host's `handle_resolver`; null when there is none.
BVG_EXPORT Gfunction_handle* gdResolveFunctionFromgxFunctionHandle(Gdispatcher& dispatcher,
                                                                   gxArray_tag const* handle,
                                                                   int nin, gxArray_tag** ins);
