#include "host/evaluator.hpp"

#include "g_dispatcher2/Gfh_GANTRO_fn_impl.hpp"
#include "g_dispatcher2/call_frame.hpp"
#include "host/nesting.hpp"

namespace host {
namespace {

void evaluate_call(Gdispatcher& dispatcher, Gfh_GANTRO_fn* scope, Expression const& expression,
                   int nout, gxArray_tag** outs) {
    std::vector<matrix::unique_gxarray_ptr> values;
    std::vector<gxArray_tag*> ins;
    for (Expression const& argument : expression.arguments) {
        NestingLevel const level;
        gxArray_tag* value = nullptr;
        evaluate(dispatcher, scope, argument, 1, &value);
        values.push_back(matrix::from_gantro(value));
        ins.push_back(value);
    }
    call(dispatcher, scope, expression.text, nout, outs, static_cast<int>(ins.size()), ins.data());
}

}  // namespace

void call(Gdispatcher& dispatcher, Gfh_GANTRO_fn* scope, std::string_view name, int nout,
          gxArray_tag** outs, int nin, gxArray_tag** ins) {
    NestingLevel const level;
    int const funcidx = dispatcher.set_hfuncname_to_funcidx(dispatcher.intern_name(name));
    dispatcher.lookup(scope, funcidx, nin, ins, Gdispatcher::Throw)->dispatch(nout, outs, nin, ins);
}

void evaluate(Gdispatcher& dispatcher, Gfh_GANTRO_fn* scope, Expression const& expression, int nout,
              gxArray_tag** outs) {
    switch (expression.kind) {
        case Expression::Number:
            outs[0] = gxCreateDoubleScalar(expression.number);
            break;
        case Expression::Text:
            outs[0] = gxCreateString(expression.text);
            break;
        case Expression::Call:
            evaluate_call(dispatcher, scope, expression, nout, outs);
            break;
    }
}

void add_import(Gdispatcher& dispatcher, Gfh_GANTRO_fn* scope, Import const& import) {
    char const* const name = dispatcher.intern_name(import.name);
    if (import.name.ends_with('*')) {
        scope->add_star_based_import(name);
    } else {
        scope->add_import(name);
    }
}

void evaluate_at_top_level(Gdispatcher& dispatcher, std::string_view line, SourcePosition where,
                           int nout, gxArray_tag** outs) {
    Line const read = read_line(line, where);
    Gfh_GANTRO_fn* const scope = dispatcher.base_function;
    if (auto const* const statement = std::get_if<Expression>(&read)) {
        // The frame lets the builtins that ask for the running scope see its imports.
        gdFunctionCallProtectedDispatcher const frame(scope, /*log=*/false, &dispatcher,
                                                      /*push=*/true);
        evaluate(dispatcher, scope, *statement, nout, outs);
    } else if (auto const* const import = std::get_if<Import>(&read)) {
        add_import(dispatcher, scope, *import);
    } else if (std::holds_alternative<FunctionStart>(read)) {
        syntax_error(where, "a function can be defined only in a code file");
    }
}

}  // namespace host
