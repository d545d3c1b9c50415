// Keeping modules loaded: the exported calls and the three commands.
#include <algorithm>

#include "builtin/text_arguments.hpp"
#include "dispatcher/current_dispatcher.hpp"
#include "g_dispatcher2/Gdispatcher.hpp"
#include "g_dispatcher2/commands.hpp"
#include "g_dispatcher2/function_api.hpp"
#include "g_dispatcher2/messages.hpp"
#include "search/function_kinds.hpp"
#include "search/gdModuleNameMatcher.hpp"
#include "search/partial_path.hpp"

namespace {

Glm_GANTRO_fn* ModuleOf(Gfh_GANTRO_fn const* function) {
    return function ? function->get_LoadModule() : nullptr;
}

bool IsLocked(Glm_GANTRO_fn const* module) { return module && module->get_lock_count() > 0; }

void Unlock(Glm_GANTRO_fn* module) {
    if (IsLocked(module)) module->decrement_lock_count();
}

/// The module of the function that called the command. Without a current dispatcher no function
/// runs.
Glm_GANTRO_fn* gdLockTarget(char const* command) {
    Gdispatcher const* dispatcher = Gdispatcher::getDispatcher();
    Glm_GANTRO_fn* module =
        dispatcher ? ModuleOf(dispatcher->GetCurrentlyExecutingFunctionNotBuiltin()) : nullptr;
    if (!module) gxErrMsgId(GANTRO::dispatcher::glockContext(command));
    return module;
}

/// The file that a name resolves to, else the oldest of that name, which may have left the path or
/// be shadowed; or null.
Glm_GANTRO_fn* FindNamedFile(Gdispatcher const& dispatcher, char16_t const* name) {
    Glm_GANTRO_fn* resolved = ModuleOf(gdFindFunctionFromUserSpecifiedName(name));
    if (resolved && resolved->is_file()) return resolved;
    gdModuleNameMatcher const matcher(name, true);
    auto const found = std::ranges::find_if(
        dispatcher.load_modules, [&matcher](auto* module) { return matcher.matches(*module); });
    return found == dispatcher.load_modules.end() ? nullptr : *found;
}

/// Answers whether the module that the text names, or else the caller's, was locked; unless this is
/// a query, it also releases one lock. Without a current dispatcher nothing is loaded, so a text
/// names no module.
bool gdUnlockOrQuery(std::u16string const& text, bool query) {
    Glm_GANTRO_fn* module = gdIsPartialPath(text.c_str())
                                ? gdAskCurrentDispatcher(FindNamedFile, text.c_str())
                                : gdLockTarget(query ? "GISLOCKED" : "GUNLOCK");
    bool const was_locked = IsLocked(module);
    if (query) return was_locked;
    if (!module) gxErrMsgId(GANTRO::dispatcher::glockNotLocked(text));
    Unlock(module);
    return was_locked;
}

std::u16string OptionalText(int nin, gxArray_tag** ins) {
    return std::u16string(nin == 0 ? u"" : gdGetStringArgument(ins[0], false));
}

}  // namespace

void gdLockFunction(Gfh_GANTRO_fn* function) {
    Glm_GANTRO_fn* module = ModuleOf(function);
    if (!module || (module->get_FunctionType() == FunctionType_CodeFile && IsLocked(module)))
        return;
    module->increment_lock_count();
}

void gdUnlockFunction(Gfh_GANTRO_fn* function) { Unlock(ModuleOf(function)); }

void gdLockCurrentFunction() { gdLockFunction(gdCurrentFunctionScope()); }

void gdUnlockCurrentFunction() { gdUnlockFunction(gdCurrentFunctionScope()); }

bool gdIsCurrentFunctionLocked() { return IsLocked(ModuleOf(gdCurrentFunctionScope())); }

void gdGLockFcn(int nout, gxArray_tag** /*outs*/, int nin, gxArray_tag** /*ins*/) {
    gdCheckArity(nout, 0, nin, 0, 0);
    Glm_GANTRO_fn* module = gdLockTarget("GLOCK");
    if (!IsLocked(module)) module->increment_lock_count();
}

void gdGUnLockFcn(int nout, gxArray_tag** /*outs*/, int nin, gxArray_tag** ins) {
    gdCheckArity(nout, 0, nin, 0, 1);
    gdUnlockOrQuery(OptionalText(nin, ins), false);
}

void gdGIsLockedFcn(int nout, gxArray_tag** outs, int nin, gxArray_tag** ins) {
    gdCheckArity(nout, 1, nin, 0, 1);
    outs[0] = gxCreateLogicalScalar(gdUnlockOrQuery(OptionalText(nin, ins), true));
}
