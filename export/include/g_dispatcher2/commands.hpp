// The builtin commands, which a host registers under names of its own. Each takes the number of
// outputs, the outputs, the number of inputs and the inputs, and works on the current dispatcher.
// Without one a command finds, lists and calls nothing, and has no caller; the path and refresh
// commands still show, set and read the context's path.
#pragma once

#include "platform/arrays/array.hpp"

/// Lists, answers or sets the search path.
BVG_EXPORT void gdFullGantropathFcn(int nout, gxArray_tag** outs, int nin,
                                    gxArray_tag const* const* ins);
/// Refreshes the path and clears the code files that changed.
BVG_EXPORT void gdRehashFcn(int nout, gxArray_tag** outs, int nin, gxArray_tag** ins);
/// Says that special folders at or above a folder may have changed.
BVG_EXPORT void gdPublishFileOrFolderChanges(int nout, gxArray_tag** outs, int nin,
                                             gxArray_tag** ins);

/// Locks the calling function's module in memory.
BVG_EXPORT void gdGLockFcn(int nout, gxArray_tag** outs, int nin, gxArray_tag** ins);
/// Unlocks, or asks about, the module of the named or the calling function.
BVG_EXPORT void gdGUnLockFcn(int nout, gxArray_tag** outs, int nin, gxArray_tag** ins);
BVG_EXPORT void gdGIsLockedFcn(int nout, gxArray_tag** outs, int nin, gxArray_tag** ins);

/// Calls the builtin that the first input names, past every overload.
BVG_EXPORT void gdBuiltinAsBuiltinFcn(int nout, gxArray_tag** outs, int nin, gxArray_tag** ins);
/// Lists the loaded functions, or says whether one is loaded.
BVG_EXPORT void gdInMem(int nout, gxArray_tag** outs, int nin, gxArray_tag** ins);
/// The running file's name, full path or class.
BVG_EXPORT void gdFullGfilename(int nout, gxArray_tag** outs, int nin, gxArray_tag** ins);
/// The character between a file and one of its local functions.
BVG_EXPORT void gdFileMarker(int nout, gxArray_tag** outs, int nin, gxArray_tag** ins);
/// Lets the use of every loaded function be recorded again.
BVG_EXPORT void gdClearRUVOProcessed(int nout, gxArray_tag** outs, int nin,
                                     gxArray_tag const* const* ins);
/// Leaks one array, to test the leak guard.
BVG_EXPORT void BuiltinGenerateGxArrayLeak(int nout, gxArray_tag** outs, int nin,
                                           gxArray_tag const* const* ins);
