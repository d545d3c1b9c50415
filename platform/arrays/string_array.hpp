// Arrays of whole texts, any of which may be missing.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/arrays/array.hpp"

namespace Brennvik::String {

struct StringArray {
    std::size_t rows = 0;
    std::size_t columns = 0;
    std::vector<std::optional<std::u16string>> elements;
};

BVG_EXPORT gxArray_tag* createString(StringArray value);
BVG_EXPORT bool isString(gxArray_tag const* array);
BVG_EXPORT StringArray const& getString(gxArray_tag const* array);

/// A char row, a 0-by-0 char array or a 1-by-1 string array. `allow_empty` also admits every
/// other char array without elements, and `allow_missing` a missing string. False for null.
BVG_EXPORT bool isScalarText(gxArray_tag const* array, bool allow_empty, bool allow_missing);
BVG_EXPORT bool isNonMissingScalarText(gxArray_tag const* array);

}  // namespace Brennvik::String
