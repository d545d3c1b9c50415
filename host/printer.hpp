#pragma once

#include <string>

#include "platform/arrays/array.hpp"

namespace host {

/// The lines that show a value, each with its line feed.
BVG_EXPORT std::u16string format(gxArray_tag const* value);

/// Writes them to the console.
BVG_EXPORT void print(gxArray_tag const* value);

}  // namespace host
