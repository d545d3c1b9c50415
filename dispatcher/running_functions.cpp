// Which function is running, and in which class's code.
#include <algorithm>

#include "g_dispatcher2/Gdispatcher.hpp"
#include "g_dispatcher2/Gfh_GANTRO_fn_impl.hpp"
#include "g_dispatcher2/call_frame.hpp"
#include "search/function_kinds.hpp"

namespace {

constexpr auto kEveryFrame = IQueryableExecutionStack::EveryFrame;
constexpr auto kFunctionScopes = IQueryableExecutionStack::FunctionScopes;

bool AnyFunction(Gfh_GANTRO_fn const*) { return true; }

bool IsNeitherBuiltinNorSynthetic(Gdispatcher const& dispatcher, Gfh_GANTRO_fn const* function) {
    return !gd_is_fh_builtin(function) && !gdIsSyntheticScope(dispatcher, function);
}

/// Walks out to the first function that passes `test`; null at the end of the stack.
template <class Test>
Gfh_GANTRO_fn* WalkTo(IExecutionStackIterator& frames, Test test) {
    for (; !frames.AtEnd(); frames.Next()) {
        Gfh_GANTRO_fn* const function = frames.GetFunction();
        if (test(function)) return function;
    }
    return nullptr;
}

template <class Test>
Gfh_GANTRO_fn* WalkTo(gdFunctionCallProtectedDispatcher const* frame, Test test) {
    while (frame && !test(frame->function())) frame = frame->previous();
    return frame ? frame->function() : nullptr;
}

Gfh_GANTRO_fn* StepToCaller(IExecutionStackIterator& frames) {
    if (!frames.AtEnd()) frames.Next();
    return WalkTo(frames, AnyFunction);
}

}  // namespace

ClassContext const* Gdispatcher::getTopClassContext(unsigned long depth) const {
    if (class_contexts.empty()) return nullptr;
    unsigned long const top = class_contexts.size() - 1;
    return &class_contexts[top - std::min(depth, top)];
}

Gfh_GANTRO_fn* Gdispatcher::GetCurrentlyExecutingFunction() const {
    if (execution_stack) return GetCurrentlyExecutingFunctionOnQueryableExecutionStack();
    return WalkTo(frame_list, AnyFunction);
}

Gfh_GANTRO_fn* Gdispatcher::GetCurrentlyExecutingFunctionNotBuiltin() const {
    if (execution_stack) return GetCurrentlyExecutingFunctionNotBuiltinOnQueryableExecutionStack();
    return WalkTo(frame_list, [this](auto* f) { return IsNeitherBuiltinNorSynthetic(*this, f); });
}

Gfh_GANTRO_fn* Gdispatcher::GetCurrentlyExecutingFunctionScope() const {
    if (execution_stack) return GetCurrentlyExecutingFunctionScopeOnQueryableExecutionStack();
    return WalkTo(frame_list, [](auto* function) { return function->is_lookup_scope(); });
}

bool Gdispatcher::IsFunctionCalledFromFevalOnQueryableExecutionStack() const {
    Gfh_GANTRO_fn const* const caller =
        StepToCaller(*execution_stack->CreateIterator(kEveryFrame, 0));
    return caller && gd_is_fh_builtin(caller) && caller->get_funcidx() == feval_funcidx;
}

Gfh_GANTRO_fn* Gdispatcher::GetCurrentlyExecutingFunctionOnQueryableExecutionStack() const {
    return WalkTo(*execution_stack->CreateIterator(kEveryFrame, 0), AnyFunction);
}

Gfh_GANTRO_fn* Gdispatcher::GetCurrentlyExecutingFunctionNotBuiltinOnQueryableExecutionStack()
    const {
    return WalkTo(*execution_stack->CreateIterator(kEveryFrame, 0),
                  [this](auto* f) { return IsNeitherBuiltinNorSynthetic(*this, f); });
}

Gfh_GANTRO_fn* Gdispatcher::GetCurrentlyExecutingFunctionScopeOnQueryableExecutionStack() const {
    return WalkTo(*execution_stack->CreateIterator(kFunctionScopes, 0), AnyFunction);
}

Gfh_GANTRO_fn* Gdispatcher::GetPreviouslyExecutingFunctionScopeOnQueryableExecutionStack() const {
    return StepToCaller(*execution_stack->CreateIterator(kFunctionScopes, 0));
}

Gfh_GANTRO_fn* Gdispatcher::GetPreviouslyExecutingFunctionScopeOnQueryableExecutionStack(
    Gfh_GANTRO_fn const* start) const {
    auto const scopes = execution_stack->CreateIterator(kFunctionScopes, 0);
    WalkTo(*scopes, [start](auto* function) { return function == start; });
    return StepToCaller(*scopes);
}
