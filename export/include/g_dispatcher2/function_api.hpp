// Finding, locking, clearing and calling functions from outside the interpreter.
//
// A function that takes no dispatcher works on the current one; without one it knows no function
// and holds no module, so it finds and clears nothing, while a refresh still reads the path.
// Handles are borrowed. Those with C linkage can be bound by their bare names, and may still throw.
#pragma once

#include <string>

#include "platform/interfaces/load_module.hpp"
#include "platform/search_path/path.hpp"

class Gdispatcher;
struct gxArray_tag;

extern "C" {

/// The function that a user's text ("f", "a/f.g", "f>local") names, or null.
BVG_EXPORT Gfh_GANTRO_fn* gdFindFunctionFromUserSpecifiedName(char16_t const* text);
/// The function that a call without arguments would run, locked; or null.
BVG_EXPORT Gfh_GANTRO_fn* gdAcquireGantroFunction(char const* name);
/// These three do not lock what they find.
BVG_EXPORT Gfh_GANTRO_fn* qa_gdAcquireGantroFunction_helper(Gdispatcher* dispatcher,
                                                            char const* name);
BVG_EXPORT Gfh_GANTRO_fn* gdAcquireGantroFunctionInDir(
    Gdispatcher* dispatcher, Brennvik::PathManagement::PathEntryPtr const& entry,
    std::u16string const& name);
BVG_EXPORT Gfh_GANTRO_fn* gdAcquireGantroFunctionInPath(Gdispatcher* dispatcher,
                                                        Brennvik::PathManagement::IPath const& path,
                                                        std::u16string const& name);
/// Any error gives false.
BVG_EXPORT bool gdDoesGantroFcnOfTypeExist(char const* name, GANTRO_FunctionType kind);

/// False when the function's module is locked, or is running and will unload afterwards.
BVG_EXPORT bool gdClearFunction(Gfh_GANTRO_fn* function);
BVG_EXPORT bool gdIsClear(Gfh_GANTRO_fn* function);
/// Clears the function's module and, if that succeeds, deletes the handle.
BVG_EXPORT bool qa_gdDestroyFunction(Gfh_GANTRO_fn* function);
BVG_EXPORT void gdClearFunctionsByFunctionType(GANTRO_FunctionType kind);
/// Clears the code files that changed on disk.
BVG_EXPORT void gdClearFunctionsByTimestamp();
/// Clears what a UTF-8 name or partial path denotes; null clears all.
BVG_EXPORT void gdClearFunctionsByName(char const* text);
BVG_EXPORT void gdClearOpaqueLoadModules();
/// Both refresh the path and then clear the code files that changed.
BVG_EXPORT void gdRefreshCaches();
BVG_EXPORT void gdRefreshAtPrompt();

/// A code file's locks do not add up; other modules' do.
BVG_EXPORT void gdLockFunction(Gfh_GANTRO_fn* function);
BVG_EXPORT void gdUnlockFunction(Gfh_GANTRO_fn* function);
BVG_EXPORT void gdLockCurrentFunction();
BVG_EXPORT void gdUnlockCurrentFunction();
BVG_EXPORT bool gdIsCurrentFunctionLocked();

/// Calls the function; the outputs are temporaries that the caller owns.
BVG_EXPORT void gdDoGantroFcnCall(int nout, gxArray_tag** outs, int nin, gxArray_tag** ins,
                                  Gfh_GANTRO_fn* function);

/// The interned name of the running builtin, or null.
BVG_EXPORT char const* gdGetCurrentBuiltinFcnName();
BVG_EXPORT bool gdInAGexFile();
BVG_EXPORT char const* gdGetGexFunctionName();
/// The class index of the file whose code is running.
BVG_EXPORT int gdGetCurrentGGexfileTag(Gdispatcher* dispatcher);

/// Whether a builtin has this name.
BVG_EXPORT bool gdIsIntFcn(char const* name);
BVG_EXPORT bool gdIsValidFuncName(char const* name);
/// The class index of a name, after looking the name up.
BVG_EXPORT int gdGetObjTagIndex(char const* name);

}  // extern "C"

/// As gdFindFunctionFromUserSpecifiedName, but a failure raises, and with `accept_full_path` the
/// full path of an existing file means that file, on the search path or not.
BVG_EXPORT Gfh_GANTRO_fn* gdFindFunction(Gdispatcher* dispatcher, char16_t const* text,
                                         bool accept_full_path);
BVG_EXPORT Gfh_GANTRO_fn* gdFindFunction(Gdispatcher* dispatcher, std::u16string const& text,
                                         bool accept_full_path);
BVG_EXPORT Gfh_GANTRO_fn* gdAcquireGantroFunction(char16_t const* name);
BVG_EXPORT bool gdDoesGantroFcnOfTypeExist(std::u16string const& name, GANTRO_FunctionType kind);
BVG_EXPORT void gdClearFunctionsByName(char16_t const* text);
BVG_EXPORT char const* gdGetCurrentBuiltinFcnName(Gdispatcher const& dispatcher);
BVG_EXPORT bool gdIsIntFcn(std::u16string const& name);

namespace Brennvik::Dispatcher {
BVG_EXPORT bool IsValidFunctionName(std::u16string const& name);
}
