// Questions about the function that is running.
#include "g_dispatcher2/Gfh_GANTRO_fn_impl.hpp"
#include "g_dispatcher2/function_api.hpp"
#include "search/function_kinds.hpp"

// Answers null unless the running function is a builtin or a synthetic scope; the function with
// the dispatcher's builtin_funcidx is ruled out before either test.
char const* gdGetCurrentBuiltinFcnName(Gdispatcher const& dispatcher) {
    Gfh_GANTRO_fn const* function = dispatcher.GetCurrentlyExecutingFunction();
    if (!function || function->get_funcidx() == dispatcher.builtin_funcidx) return nullptr;
    if (!gdIsSyntheticScope(dispatcher, function) && !gd_is_fh_builtin(function)) return nullptr;
    return dispatcher.get_hfuncname(function->get_funcidx());
}

// Null means either no current dispatcher or no such function; callers cannot tell the two apart.
char const* gdGetCurrentBuiltinFcnName() {
    Gdispatcher const* dispatcher = Gdispatcher::getDispatcher();
    return dispatcher ? gdGetCurrentBuiltinFcnName(*dispatcher) : nullptr;
}

bool gdInAGexFile() { return gdIsGexFunction(gdCurrentFunctionScope()); }

char const* gdGetGexFunctionName() {
    Gfh_GANTRO_fn const* scope = gdCurrentFunctionScope();
    return gdIsGexFunction(scope) ? scope->get_hfuncname() : nullptr;
}

// A function nested in others gets the class index of its outermost parent, not its own. The
// answer is 0 when no function scope is running.
int gdGetCurrentGGexfileTag(Gdispatcher* dispatcher) {
    Gfh_GANTRO_fn const* function = dispatcher->GetCurrentlyExecutingFunctionScope();
    if (!function) return 0;
    while (function->get_parent()) function = function->get_parent();
    return function->get_typeidx();
}
