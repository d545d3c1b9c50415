#pragma once

#include <vector>

#include "platform/interfaces/execution_stack.hpp"

namespace host {

/// The running calls, as both of the stacks that a dispatcher takes.
class CallStack final : public IExecutionFrameStack, public IQueryableExecutionStack {
public:
    CallStack();

    void Push(IExecutionFrame* frame) override { frames_.push_back(frame); }
    void Pop() override { frames_.pop_back(); }

    /// The iterator is valid until one of the frames that are on the stack now is popped.
    std::unique_ptr<IExecutionStackIterator> CreateIterator(Mode mode, int skip) const override;
    bool SuppressesUsageLogging() const override { return false; }

private:
    std::vector<IExecutionFrame*> frames_;  // outermost first
};

}  // namespace host
