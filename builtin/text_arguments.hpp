// Reading a command's arguments.
#pragma once

#include <string>
#include <string_view>

#include "platform/arrays/string_array.hpp"
#include "platform/errors/raise.hpp"

/// The text of a char array (with `rowOnly`, of a row) or a string scalar, in place and not
/// terminated. Anything else raises.
std::u16string_view gdGetStringArgument(gxArray_tag const* array, bool rowOnly);
std::u16string_view gdGetStringScalarArgument(Brennvik::String::StringArray const& strings);
/// The same in the default character set.
std::string gdGetStringArgumentAsString(gxArray_tag const* array, bool rowOnly);

/// Raises the host's arity errors, for the outputs first.
inline void gdCheckArity(int nout, int max_outputs, int nin, int min_inputs, int max_inputs) {
    if (nout > max_outputs) matrix::detail::error_maxlhs();
    if (nin > max_inputs) matrix::detail::error_maxrhs();
    if (nin < min_inputs) matrix::detail::error_minrhs();
}
