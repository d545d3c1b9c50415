// What kind of module a function belongs to, and what a redirect stands for.
#pragma once

#include "dispatcher/current_dispatcher.hpp"
#include "dispatcher/handle_watch.hpp"
#include "g_dispatcher2/Gdispatcher.hpp"
#include "g_dispatcher2/Gfh_GANTRO_fn_impl.hpp"

/// FunctionType_None for a null function.
inline GANTRO_FunctionType gdModuleKind(Gfh_GANTRO_fn const* function) {
    Glm_GANTRO_fn const* module = function ? function->get_LoadModule() : nullptr;
    return module ? module->get_FunctionType() : FunctionType_None;
}

inline bool gdIsGexFunction(Gfh_GANTRO_fn const* function) {
    return gdModuleKind(function) == FunctionType_Gex;
}

inline bool gdIsRedirect(Gfh_GANTRO_fn const* function) {
    return gdModuleKind(function) == FunctionType_Redirect;
}

/// The innermost running function scope of the current dispatcher; null without one, or without a
/// current dispatcher.
inline Gfh_GANTRO_fn* gdCurrentFunctionScope() {
    return gdAskCurrentDispatcher(&Gdispatcher::GetCurrentlyExecutingFunctionScope);
}

/// Whether it is one of the two scopes of code that runs in no function.
inline bool gdIsSyntheticScope(Gdispatcher const& dispatcher, Gfh_GANTRO_fn const* function) {
    return function == dispatcher.base_function || function == dispatcher.empty_context_function;
}

/// The path that a function reports for itself, which for a redirect is its target's; may be null.
inline char16_t const* gdReportedPath(Gfh_GANTRO_fn const& function) {
    char16_t const* path = nullptr;
    char16_t const* short_path = nullptr;
    char16_t const* comment = nullptr;
    function.get_which(path, short_path, comment);
    return path;
}

/// The function of a redirect's target file, when there is one; else `function`, unless the file
/// kind deleted it meanwhile: then null.
inline Gfh_GANTRO_fn* gdResolveRedirect(Gdispatcher& dispatcher, Gfh_GANTRO_fn* function) {
    if (!gdIsRedirect(function)) return function;
    LifeWatch const watch(function);
    Gfh_GANTRO_fn* target = dispatcher.create_fh_GANTRO_fn(gdReportedPath(*function));
    if (target) return target;
    return watch.lost() ? nullptr : function;
}
