// Calls that do not come from the interpreter.
#include <algorithm>
#include <span>

#include "builtin/text_arguments.hpp"
#include "dispatcher/current_dispatcher.hpp"
#include "dispatcher/names.hpp"
#include "g_dispatcher2/Gdispatcher.hpp"
#include "g_dispatcher2/commands.hpp"
#include "g_dispatcher2/function_api.hpp"
#include "g_dispatcher2/messages.hpp"
#include "search/user_text.hpp"

namespace {

std::string gdToAsciiBuiltinName(std::u16string_view text) {
    auto name = gdToAsciiName(text);
    // The dereference below relies on this call raising an error instead of returning.
    if (!name) gxErrMsgId(GANTRO::dispatcher::CannotFindBuiltinFunction(text));
    return std::move(*name);
}

/// Answers whether the name has a builtin, which was then called.
bool CallBuiltin(Gdispatcher const& dispatcher, std::string const& ascii_name, int nout,
                 gxArray_tag** outs, int nin, gxArray_tag** ins) {
    char const* name = dispatcher.intern_name(ascii_name);
    int const funcidx = dispatcher.get_hfuncname_to_funcidx(name);
    // The outputs are untouched when the answer is false, and the caller turns that answer into an
    // error.
    if (funcidx == 0 || !dispatcher.is_builtin_funcidx(funcidx)) return false;
    dispatcher.object_system->CallBuiltin(name, nout, outs, nin, ins);
    return true;
}

}  // namespace

void gdDoGantroFcnCall(int nout, gxArray_tag** outs, int nin, gxArray_tag** ins,
                       Gfh_GANTRO_fn* function) {
    // The function may set a first output even when none is asked for, so `outs` needs one place
    // for `nout` 0. The span has 1 element for 0, 3 for 3 and none for a negative count.
    std::span const outputs(outs, nout < 0 ? 0 : static_cast<std::size_t>(std::max(nout, 1)));
    // Cleared before the call, so that the loop below can tell the outputs that the function set
    // from those it left alone.
    std::ranges::fill(outputs, nullptr);
    function->dispatch(nout, outs, nin, ins);
    for (gxArray_tag*& output : outputs) {
        if (!output) continue;
        // An array of any other scope still belongs to a variable.
        if (gxGetArrayScope(output) != gxSCOPE_RETURNED) output = gxCreateSharedDataCopy(output);
        gxSetArrayScope(output, gxSCOPE_TEMPORARY);
    }
}

void gdBuiltinAsBuiltinFcn(int nout, gxArray_tag** outs, int nin, gxArray_tag** ins) {
    if (nin < 1) matrix::detail::error_minrhs();
    std::u16string_view const text = gdGetStringArgument(ins[0], false);
    std::string const name = gdToAsciiBuiltinName(text);
    RefuseEmptyName(name);
    // The first argument names the builtin and is not passed on: with `nin` 3, the builtin gets
    // two inputs, starting at ins[1].
    if (!gdAskCurrentDispatcher(CallBuiltin, name, nout, outs, nin - 1, ins + 1)) {
        gxErrMsgId(GANTRO::dispatcher::CannotFindBuiltinFunction(text));
    }
}
