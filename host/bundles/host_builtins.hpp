// The builtins that the host adds to the library's commands. They work on the current dispatcher.
#pragma once

#include "platform/arrays/array.hpp"

namespace host::builtins {

/// which(name): the path of what the name means, or the empty text. With '-all', a cell of the
/// paths of all that it could mean, the best first.
void which(int nout, gxArray_tag** outs, int nin, gxArray_tag** ins);
/// clear, clear(name)
void clear(int nout, gxArray_tag** outs, int nin, gxArray_tag** ins);
/// feval(name, ...): calls what the name means to the caller.
void feval(int nout, gxArray_tag** outs, int nin, gxArray_tag** ins);
/// evalin('base', line): runs the line at the top level. A third text is accepted and not used, so
/// an error passes on.
void evalin(int nout, gxArray_tag** outs, int nin, gxArray_tag** ins);
/// disp(value)
void disp(int nout, gxArray_tag** outs, int nin, gxArray_tag** ins);
/// object('Class')
void object(int nout, gxArray_tag** outs, int nin, gxArray_tag** ins);
/// plus(a, b), of two numbers.
void plus(int nout, gxArray_tag** outs, int nin, gxArray_tag** ins);

}  // namespace host::builtins
