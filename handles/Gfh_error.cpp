#include "g_dispatcher2/Gfh_error.hpp"

#include "g_dispatcher2/Gdispatcher.hpp"
#include "g_dispatcher2/error_annotation.hpp"
#include "g_dispatcher2/function_api.hpp"

namespace {

/// Builtins whose names begin with an underscore are internal, and are never shown.
void NameRunningBuiltin(Gdispatcher const& dispatcher,
                        velmar::core::except::IUserException& error) {
    char const* const builtin = gdGetCurrentBuiltinFcnName(dispatcher);
    if (!builtin || *builtin == '\0' || *builtin == '_') return;
    Brennvik::Dispatcher::AnnotateWithBuiltinName(error, builtin);
    Brennvik::Dispatcher::SetLastError(error, builtin);
}

}  // namespace

void Gfh_error::dispatch(int /*nout*/, gxArray_tag** /*outs*/, int /*nin*/, gxArray_tag** /*ins*/) {
    // A raiser that looks this name up again replaces the stored one while it runs.
    ErrorRaiser const raiser = raiser_;
    try {
        raiser(dispatcher_->get_unicodefuncname(funcidx_));
    } catch (velmar::core::except::IMsgIDException& error) {
        NameRunningBuiltin(*dispatcher_, error);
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
