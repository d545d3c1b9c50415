// The one sequence by which every function is called.
#include "dispatcher/lookup_errors.hpp"
#include "g_dispatcher2/Gdispatcher.hpp"
#include "g_dispatcher2/Gfh_file.hpp"
#include "g_dispatcher2/call_frame.hpp"
#include "g_dispatcher2/messages.hpp"
#include "handles/outputs.hpp"

namespace {

void Invoke(Gfh_GANTRO_fn_impl& function, Gfh_GANTRO_fn_impl::Call call, int nout,
            gxArray_tag** outs, int nin, gxArray_tag** ins) {
    function.executeDispatch(call, nout, outs, nin, ins);
}

void Invoke(Gfh_file& function, Gfh_file::FileCall call, int nout, gxArray_tag** outs, int nin,
            gxArray_tag** ins) {
    function.dispatch_file_common(call, nout, outs, nin, ins);
}

/// Closing the frame may delete `function`, so nothing may follow it, here or in a caller.
template <auto call, class Function, class Output>
void Dispatch(Function& function, int nout, Output* outs, int nin, gxArray_tag** ins) {
    function.ensure_loading_of_load_module();
    function.check_for_breakpoint_on_dispatch();

    Gdispatcher* const dispatcher = function.get_dispatcher();
    bool const push = !dispatcher->execution_stack || function.need_FunctionExecutionFrame();
    gdFunctionCallProtectedDispatcher const frame(&function, true, dispatcher, push);
    auto outputs = PrepareOutputs(nout, outs, {ins, nin > 0 ? static_cast<std::size_t>(nin) : 0});
    Brennvik::builtin_leak_assert_guard guard(dispatcher->execution_stack != nullptr);

    Invoke(function, call, nout, outputs.entries(), nin, ins);

    outputs.deliver(function, guard);
    try {
        function.check_for_NaNInf_breakpoint_on_dispatch(nout, outputs.entries());
    } catch (...) {
        outputs.withdraw();
        throw;
    }
}

/// `name` is passed in because a module that fails to load may take its functions with it.
[[gnu::noinline]] void LoadForCall(Glm_GANTRO_fn& module, char const* name) {
    using namespace GANTRO::gtasks::constraints;
    using velmar::core::except::Exception;
    try {
        module.load();
    } catch (Exception<NonConcurrentLibrary> const&) {
        throw Exception<DisallowedBuiltin>(DisallowedBuiltin(name), kDisallowedBuiltinId);
    }
}

}  // namespace

void Gfh_GANTRO_fn_impl::ensure_loading_of_load_module() {
    if (!module_->is_loaded()) LoadForCall(*module_, get_hfuncname());
}

void Gfh_GANTRO_fn_impl::check_for_NaNInf_breakpoint_on_dispatch(int nout, gxArray_tag** outs) {
    if (dispatcher_->nan_inf_breakpoints_enabled && dispatcher_->nan_inf_check_callback(nout, outs))
        dispatcher_->breakpoint_stop_callback({}, true);
}

// Begins a cache line, as the lookup does, so that the speed of a call does not depend on the size
// of the code that the linker puts before it.
[[gnu::aligned(64)]] void Gfh_GANTRO_fn_impl::dispatch(int nout, gxArray_tag** outs, int nin,
                                                       gxArray_tag** ins) {
    Dispatch<&Gfh_GANTRO_fn_impl::dispatch_gf>(*this, nout, outs, nin, ins);
}

void Gfh_GANTRO_fn_impl::dispatch(int nout, matrix::unique_gxarray_ptr* outs, int nin,
                                  gxArray_tag** ins) {
    Dispatch<&Gfh_GANTRO_fn_impl::dispatch_gf>(*this, nout, outs, nin, ins);
}

void Gfh_GANTRO_fn_impl::dispatch_with_reuse(int nout, gxArray_tag** outs, int nin,
                                             gxArray_tag** ins) {
    Dispatch<&Gfh_GANTRO_fn_impl::dispatch_gf_with_reuse>(*this, nout, outs, nin, ins);
}

void Gfh_GANTRO_fn_impl::dispatch_with_reuse(int nout, matrix::unique_gxarray_ptr* outs, int nin,
                                             gxArray_tag** ins) {
    Dispatch<&Gfh_GANTRO_fn_impl::dispatch_gf_with_reuse>(*this, nout, outs, nin, ins);
}

void Gfh_file::ensure_loading_of_load_module() {
    Glm_GANTRO_fn& module = *get_LoadModule();
    if (!module.is_loaded()) module.load();
}

void Gfh_file::dispatch_file_common(FileCall call, int nout, gxArray_tag** outs, int nin,
                                    gxArray_tag** ins) {
    if (!is_lookup_scope()) return executeDispatch(call, nout, outs, nin, ins);

    int const typeidx = get_LoadModule()->get_FunctionHandle()->get_typeidx();
    ClassContextTracker const class_context(typeidx, is_class_part_, get_dispatcher());
    executeDispatch(call, nout, outs, nin, ins);
}

void Gfh_file::dispatch_file_with_reuse(int nout, gxArray_tag** outs, int nin, gxArray_tag** ins) {
    dispatch_file(nout, outs, nin, ins);
}

void Gfh_file::dispatch(int nout, gxArray_tag** outs, int nin, gxArray_tag** ins) {
    Dispatch<&Gfh_file::dispatch_file>(*this, nout, outs, nin, ins);
}

void Gfh_file::dispatch(int nout, matrix::unique_gxarray_ptr* outs, int nin, gxArray_tag** ins) {
    Dispatch<&Gfh_file::dispatch_file>(*this, nout, outs, nin, ins);
}

void Gfh_file::dispatch_with_reuse(int nout, gxArray_tag** outs, int nin, gxArray_tag** ins) {
    Dispatch<&Gfh_file::dispatch_file_with_reuse>(*this, nout, outs, nin, ins);
}

void Gfh_file::dispatch_with_reuse(int nout, matrix::unique_gxarray_ptr* outs, int nin,
                                   gxArray_tag** ins) {
    Dispatch<&Gfh_file::dispatch_file_with_reuse>(*this, nout, outs, nin, ins);
}
