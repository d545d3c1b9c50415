// Running statements. `scope` is the function whose code this is; outputs are as for a dispatch.
#pragma once

#include <string_view>

#include "g_dispatcher2/Gdispatcher.hpp"
#include "host/reader.hpp"

namespace host {

/// Looks the name up and dispatches what it means.
BVG_EXPORT void call(Gdispatcher& dispatcher, Gfh_GANTRO_fn* scope, std::string_view name, int nout,
                     gxArray_tag** outs, int nin, gxArray_tag** ins);

void evaluate(Gdispatcher& dispatcher, Gfh_GANTRO_fn* scope, Expression const& expression, int nout,
              gxArray_tag** outs);

void add_import(Gdispatcher& dispatcher, Gfh_GANTRO_fn* scope, Import const& import);

/// Reads one line and runs it in the scope of the prompt, wherever it is called from.
BVG_EXPORT void evaluate_at_top_level(Gdispatcher& dispatcher, std::string_view line,
                                      SourcePosition where, int nout, gxArray_tag** outs);

}  // namespace host
