#include "platform/arrays/string_array.hpp"

#include <utility>

#include "platform/arrays/array_internal.hpp"

namespace Brennvik::String {

gxArray_tag* createString(StringArray value) {
    std::size_t const rows = value.rows;
    std::size_t const columns = value.columns;
    if (value.elements.size() != rows * columns) {
        throw std::invalid_argument("The elements of a string array do not fill its shape");
    }
    return matrix::detail::create_array(gxSTRING_CLASS, rows, columns, std::move(value));
}

bool isString(gxArray_tag const* array) { return array && array->class_id == gxSTRING_CLASS; }

StringArray const& getString(gxArray_tag const* array) {
    return matrix::detail::get_data<StringArray>(array);
}

bool isScalarText(gxArray_tag const* array, bool allow_empty, bool allow_missing) {
    if (isString(array)) {
        auto const& elements = getString(array).elements;
        return elements.size() == 1 && (allow_missing || elements.front());
    }
    if (!array || array->class_id != gxCHAR_CLASS) return false;
    if (gxGetM(array) == 1 || (gxGetM(array) == 0 && gxGetN(array) == 0)) return true;
    return allow_empty && gxGetNumberOfElements(array) == 0;
}

bool isNonMissingScalarText(gxArray_tag const* array) { return isScalarText(array, false, false); }

}  // namespace Brennvik::String
