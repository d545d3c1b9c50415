#include "g_dispatcher2/Gfh_error.hpp"

#include "dispatcher/builtin_errors.hpp"
#include "g_dispatcher2/Gdispatcher.hpp"
#include "g_dispatcher2/function_api.hpp"

void Gfh_error::dispatch(int /*nout*/, gxArray_tag** /*outs*/, int /*nin*/, gxArray_tag** /*ins*/) {
    // A raiser that looks this name up again replaces the stored one while it runs.
    ErrorRaiser const raiser = raiser_;
    try {
        raiser(dispatcher_->get_unicodefuncname(funcidx_));
    } catch (velmar::core::except::IMsgIDException& error) {
        NameBuiltinIn(error, gdGetCurrentBuiltinFcnName(*dispatcher_));
        throw;
    }
}

void Gfh_error::dispatch(int /*nout*/, matrix::unique_gxarray_ptr* /*outs*/, int /*nin*/,
                         gxArray_tag** /*ins*/) {
    dispatch(0, static_cast<gxArray_tag**>(nullptr), 0, nullptr);
}

void Gfh_error::dispatch_with_reuse(int nout, gxArray_tag** outs, int nin, gxArray_tag** ins) {
    dispatch(nout, outs, nin, ins);
}

void Gfh_error::dispatch_with_reuse(int nout, matrix::unique_gxarray_ptr* outs, int nin,
                                    gxArray_tag** ins) {
    dispatch(nout, outs, nin, ins);
}
