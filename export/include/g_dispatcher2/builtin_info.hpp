// What the builtin libraries provide. No query here loads a library.
#pragma once

#include <string>
#include <unordered_set>

#include "platform/arrays/array.hpp"

class Gdispatcher;
class Gfh_GANTRO_fn;

namespace g_dispatcher::builtin {

/// A row of structs, with the fields "name" and "attributes": every function, package and class.
BVG_EXPORT matrix::unique_gxarray_ptr GetBuiltinInfosArray(Gdispatcher const* dispatcher);
BVG_EXPORT std::unordered_set<std::string> GetBuiltinClassNames(Gdispatcher const* dispatcher);

/// Builtin commands: that row; one property of a named builtin; all its properties.
BVG_EXPORT void GetBuiltinInfos(int nout, gxArray_tag** outs, int nin, gxArray_tag const** ins);
BVG_EXPORT void getProperty(int nout, matrix::unique_gxarray_ptr* outs, int nin,
                            gxArray_tag const* const* ins);
BVG_EXPORT void getProperties(int nout, matrix::unique_gxarray_ptr* outs, int nin,
                              gxArray_tag const* const* ins);

}  // namespace g_dispatcher::builtin

/// For tests, given a builtin's handle: whether it has a direct entry point; its toolbox location.
BVG_EXPORT bool qa_has_fh_builtin_fun(Gfh_GANTRO_fn* builtin);
BVG_EXPORT char16_t const* qa_gd_get_fh_builtin_hbi(Gfh_GANTRO_fn* builtin);
