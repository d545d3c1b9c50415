// The host's two views of the running calls.
#pragma once

#include <memory>

#include "platform/export.hpp"

class FunctionExecutionFrame;
class Gfh_GANTRO_fn;

namespace Brennvik::kve {

class DispatcherFunctionHandleToken;

class BVG_EXPORT IFrameVisitor {
public:
    virtual ~IFrameVisitor() = default;
    virtual void visit(FunctionExecutionFrame const& frame) = 0;
};

}  // namespace Brennvik::kve

class BVG_EXPORT IExecutionFrame {
public:
    virtual ~IExecutionFrame() = default;
    virtual void accept(Brennvik::kve::IFrameVisitor& visitor) const = 0;
};

/// A frame is still being constructed when it is pushed, and is mostly destroyed when it is popped:
/// neither operation may use it. Push may throw to refuse the call.
class BVG_EXPORT IExecutionFrameStack {
public:
    virtual ~IExecutionFrameStack() = default;
    virtual void Push(IExecutionFrame* frame) = 0;
    virtual void Pop() = 0;
};

/// A frame that is on a stack for its lifetime.
class BVG_EXPORT AutoPushingExecutionFrame : public IExecutionFrame {
public:
    AutoPushingExecutionFrame(AutoPushingExecutionFrame const&) = delete;
    AutoPushingExecutionFrame& operator=(AutoPushingExecutionFrame const&) = delete;
    ~AutoPushingExecutionFrame() override {
        if (frame_stack_) frame_stack_->Pop();
    }

protected:
    /// With a null stack nothing is pushed.
    explicit AutoPushingExecutionFrame(IExecutionFrameStack* stack) : frame_stack_(stack) {
        if (frame_stack_) frame_stack_->Push(this);
    }

private:
    IExecutionFrameStack* frame_stack_;
};

/// Walks from the innermost frame outwards.
class BVG_EXPORT IExecutionStackIterator {
public:
    virtual ~IExecutionStackIterator() = default;
    /// Not to be called at the end.
    virtual void Next() = 0;
    virtual bool AtEnd() const = 0;
    virtual Gfh_GANTRO_fn* GetFunction() const = 0;
};

class BVG_EXPORT IQueryableExecutionStack {
public:
    enum Mode : int { EveryFrame = 0, FunctionScopes = 1 };

    virtual ~IQueryableExecutionStack() = default;
    /// Starts `skip` frames out from the innermost.
    virtual std::unique_ptr<IExecutionStackIterator> CreateIterator(Mode mode, int skip) const = 0;
    virtual bool SuppressesUsageLogging() const = 0;
};
