#include "host/bundles/host_builtins.hpp"

#include "g_dispatcher2/function_api.hpp"
#include "g_dispatcher2/messages.hpp"
#include "host/errors.hpp"
#include "host/evaluator.hpp"
#include "host/printer.hpp"
#include "host/which.hpp"
#include "platform/arrays/classes.hpp"
#include "platform/arrays/string_array.hpp"
#include "platform/text/convert.hpp"

namespace host::builtins {
namespace {

using tq::i18n::ustring_to_utf8;

void check_arity(int nout, int max_outputs, int nin, int min_inputs, int max_inputs) {
    if (nout > max_outputs) matrix::detail::error_maxlhs();
    if (nin > max_inputs) matrix::detail::error_maxrhs();
    if (nin < min_inputs) matrix::detail::error_minrhs();
}

std::u16string text_of(gxArray_tag const* argument) {
    using namespace Brennvik::String;
    if (!isNonMissingScalarText(argument)) {
        gxErrMsgId(GANTRO::string::MustBeStringScalarOrCharacterVector());
    }
    std::u16string text = isString(argument) ? *getString(argument).elements.front()
                                             : std::u16string(gxGetChars(argument));
    // The library would read only the part before it.
    if (text.find(u'\0') != text.npos) fail(error_id::kBadArgument, "A text holds a zero.");
    return text;
}

double number_of(gxArray_tag const* argument) {
    bool const numeric = argument->class_id == gxDOUBLE_CLASS ||
                         argument->class_id == gxINT32_CLASS ||
                         argument->class_id == gxLOGICAL_CLASS;
    if (!numeric || gxGetNumberOfElements(argument) != 1) {
        fail(error_id::kBadArgument, "The argument must be a number.");
    }
    return gxGetScalar(argument);
}

gxArray_tag* cell_of(std::vector<char16_t const*> const& texts) {
    Gprotected_gxArray cell(gxCreateCellMatrix(texts.size(), 1));
    for (std::size_t i = 0; i < texts.size(); ++i) {
        gxSetCell(cell.get(), i, gxCreateString(texts[i]));
    }
    return cell.release();
}

}  // namespace

void which(int nout, gxArray_tag** outs, int nin, gxArray_tag** ins) {
    check_arity(nout, 1, nin, 1, 2);
    std::u16string const name = text_of(ins[0]);
    bool const all = nin == 2;
    if (all && text_of(ins[1]) != u"-all") {
        fail(error_id::kBadArgument, "The only option of which is '-all'.");
    }
    Gdispatcher& dispatcher = *Gdispatcher::getDispatcher();
    if (all) {
        outs[0] = cell_of(which_all(dispatcher, name));
    } else {
        char16_t const* const best = host::which(dispatcher, name);
        outs[0] = gxCreateString(best ? best : u"");
    }
}

void clear(int nout, gxArray_tag** /*outs*/, int nin, gxArray_tag** ins) {
    check_arity(nout, 0, nin, 0, 1);
    gdClearFunctionsByName(nin == 0 ? nullptr : text_of(ins[0]).c_str());
}

void feval(int nout, gxArray_tag** outs, int nin, gxArray_tag** ins) {
    check_arity(nout, nout, nin, 1, nin);
    std::string const name = ustring_to_utf8(text_of(ins[0]));
    // A lookup would find "a/f" as a file, and then blame its letter case. A name that ends in "/"
    // may be an operator.
    if (name.find('/') != name.npos && !name.ends_with('/')) {
        fail(error_id::kBadArgument, "feval takes the name of a function, not a path.");
    }
    Gdispatcher& dispatcher = *Gdispatcher::getDispatcher();
    call(dispatcher, dispatcher.GetCurrentlyExecutingFunctionScope(), name, nout, outs, nin - 1,
         ins + 1);
}

void evalin(int nout, gxArray_tag** outs, int nin, gxArray_tag** ins) {
    check_arity(nout, nout, nin, 2, 3);
    if (text_of(ins[0]) != u"base") {
        fail(error_id::kBadArgument, "The only scope of evalin is 'base'.");
    }
    evaluate_at_top_level(*Gdispatcher::getDispatcher(), ustring_to_utf8(text_of(ins[1])),
                          {"<evalin>", 1}, nout, outs);
}

void disp(int nout, gxArray_tag** /*outs*/, int nin, gxArray_tag** ins) {
    check_arity(nout, 0, nin, 1, 1);
    print(ins[0]);
}

void object(int nout, gxArray_tag** outs, int nin, gxArray_tag** ins) {
    check_arity(nout, 1, nin, 1, 1);
    std::string const name = ustring_to_utf8(text_of(ins[0]));
    IGObjectSystem& classes = *gdGetObjectSystem();
    bool const known = classes.IsClassType(classes.FindClassIndex(name.c_str()));
    outs[0] = known ? gxCreateClassArray(name.c_str()) : nullptr;
    if (!outs[0])
        fail(error_id::kUnknownClass, "There is no class of objects named '" + name + "'.");
}

void plus(int nout, gxArray_tag** outs, int nin, gxArray_tag** ins) {
    check_arity(nout, 1, nin, 2, 2);
    outs[0] = gxCreateDoubleScalar(number_of(ins[0]) + number_of(ins[1]));
}

}  // namespace host::builtins
