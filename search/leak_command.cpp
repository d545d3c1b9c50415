#include "g_dispatcher2/commands.hpp"
#include "platform/console/console.hpp"

void BuiltinGenerateGxArrayLeak(int nout, gxArray_tag** outs, int /*nin*/,
                                gxArray_tag const* const* /*ins*/) {
    gxCreateDoubleMatrix(1, 1);
    ktPrintf("This feature deliberately creates an gxArray leak for testing purposes.\n");
    if (nout >= 1) outs[0] = gxCreateDoubleScalar(1.0);
}
