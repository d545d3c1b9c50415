#include "host/call_stack.hpp"

#include "g_dispatcher2/call_frame.hpp"
#include "host/nesting.hpp"
#include "platform/interfaces/function_handle.hpp"

namespace host {
namespace {

struct FunctionOfFrame final : Brennvik::kve::IFrameVisitor {
    void visit(FunctionExecutionFrame const& frame) override { function = frame.function(); }

    Gfh_GANTRO_fn* function = nullptr;
};

class Iterator final : public IExecutionStackIterator {
public:
    Iterator(std::vector<IExecutionFrame*> const& frames, bool scopes_only)
        : frames_(frames), remaining_(frames.size()), scopes_only_(scopes_only) {
        pass_unwanted();
    }

    void Next() override {
        --remaining_;
        pass_unwanted();
    }

    bool AtEnd() const override { return remaining_ == 0; }

    Gfh_GANTRO_fn* GetFunction() const override {
        FunctionOfFrame visitor;
        if (!AtEnd()) frames_[remaining_ - 1]->accept(visitor);
        return visitor.function;
    }

private:
    void pass_unwanted() {
        while (scopes_only_ && !AtEnd() && !GetFunction()->is_lookup_scope()) --remaining_;
    }

    std::vector<IExecutionFrame*> const& frames_;
    std::size_t remaining_;
    bool scopes_only_;
};

}  // namespace

CallStack::CallStack() { frames_.reserve(NestingLevel::kLimit); }

std::unique_ptr<IExecutionStackIterator> CallStack::CreateIterator(Mode mode, int skip) const {
    auto iterator = std::make_unique<Iterator>(frames_, mode == FunctionScopes);
    for (; skip > 0 && !iterator->AtEnd(); --skip) iterator->Next();
    return iterator;
}

}  // namespace host
