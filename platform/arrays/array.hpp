// The language's values: two-dimensional arrays, stored by columns.
//
// A function that creates an array answers a temporary (scope 0) that the caller frees with
// gxDestroyArray, and raises std::bad_alloc when it cannot. While an array-list context is open
// (see array_lists.hpp) it also tracks that temporary. Reading an array as a kind that it is not,
// or outside its bounds, raises std::logic_error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/export.hpp"

/// The kind of an array. Up to 16 it is also the array's class index.
enum gxClassID : int {
    gxUNASSIGNED_CLASS = 0,
    gxDOUBLE_CLASS,
    gxINT32_CLASS,
    gxLOGICAL_CLASS,
    gxCHAR_CLASS,
    gxSTRING_CLASS,
    gxCELL_CLASS,
    gxSTRUCT_CLASS,
    gxLAST_TRIVIAL_CLASS = 16,
    gxOBJECT_CLASS = 17,
};

enum gxScope : int {
    gxSCOPE_TEMPORARY = 0,
    gxSCOPE_RETURNED = 4,  ///< handed back to a caller
};

/// The header that every array begins with.
struct gxArray_tag {
    gxClassID class_id;
    gxScope scope;
};

/// Does nothing for null.
BVG_EXPORT void gxDestroyArray(gxArray_tag* array);

/// Leaving scope 0 takes the array off its context's list for good.
BVG_EXPORT void gxSetArrayScope(gxArray_tag* array, gxScope scope);
inline gxScope gxGetArrayScope(gxArray_tag const* array) { return array->scope; }

/// A new temporary with the same value; the data is shared until either is written.
BVG_EXPORT gxArray_tag* gxCreateSharedDataCopy(gxArray_tag const* array);

/// The class index of an object.
BVG_EXPORT int _get_class_id_non_trivial(gxArray_tag const* array);

inline int gxGetClassIndex(gxArray_tag const* array) {
    return array->class_id <= gxLAST_TRIVIAL_CLASS ? array->class_id
                                                   : _get_class_id_non_trivial(array);
}

/// "double", "int32", "logical", "char", "string", "cell", "struct", or an object's class.
BVG_EXPORT char const* gxGetClassName(gxArray_tag const* array);

namespace matrix {
namespace detail {
struct gxDestroy_deleter {
    void operator()(gxArray_tag* array) const { gxDestroyArray(array); }
};
}  // namespace detail

using unique_gxarray_ptr = std::unique_ptr<gxArray_tag, detail::gxDestroy_deleter>;

/// Takes ownership of `array` (which may be null) and takes it off its context's list for good.
BVG_EXPORT unique_gxarray_ptr from_gantro(gxArray_tag* array);

}  // namespace matrix

/// Destroys a temporary at the end of a scope.
using Gprotected_gxArray = matrix::unique_gxarray_ptr;

BVG_EXPORT std::size_t gxGetM(gxArray_tag const* array);
BVG_EXPORT std::size_t gxGetN(gxArray_tag const* array);
BVG_EXPORT std::size_t gxGetNumberOfElements(gxArray_tag const* array);

/// The mark of a value that was never assigned.
BVG_EXPORT gxArray_tag* gxCreateUnassigned();

// Numbers and truth values.
BVG_EXPORT gxArray_tag* gxCreateDoubleMatrix(std::size_t rows, std::size_t columns);
BVG_EXPORT gxArray_tag* gxCreateDoubleScalar(double value);
BVG_EXPORT gxArray_tag* gxCreateInt32Scalar(std::int32_t value);
BVG_EXPORT gxArray_tag* gxCreateLogicalScalar(bool value);
/// The first element of a double, int32 or logical array.
BVG_EXPORT double gxGetScalar(gxArray_tag const* array);

// Characters. A text becomes one row; the empty text is 0 by 0. Narrow text is UTF-8.
BVG_EXPORT gxArray_tag* gxCreateString(std::u16string_view text);
BVG_EXPORT gxArray_tag* gxCreateString(std::string_view text);
/// Filled with blanks.
BVG_EXPORT gxArray_tag* gxCreateCharMatrix(std::size_t rows, std::size_t columns);
/// All elements, in place.
BVG_EXPORT std::u16string_view gxGetChars(gxArray_tag const* array);
/// A terminated copy of a char array's text, freed with gxFreeEx; null for null or another kind.
BVG_EXPORT char16_t* gxArrayToUTF16(gxArray_tag const* array);
BVG_EXPORT void gxFreeEx(void* block);

// Cells and structs. An element is null until it is set. A setter takes ownership of the value and
// destroys the one it replaces; a getter lends.
BVG_EXPORT gxArray_tag* gxCreateCellMatrix(std::size_t rows, std::size_t columns);
BVG_EXPORT void gxSetCell(gxArray_tag* cell, std::size_t index, gxArray_tag* value);
BVG_EXPORT gxArray_tag const* gxGetCell(gxArray_tag const* cell, std::size_t index);

BVG_EXPORT gxArray_tag* gxCreateStructMatrix(std::size_t rows, std::size_t columns,
                                             std::span<char const* const> field_names);
BVG_EXPORT int gxGetNumberOfFields(gxArray_tag const* record);
BVG_EXPORT char const* gxGetFieldNameByNumber(gxArray_tag const* record, int field);
BVG_EXPORT void gxSetFieldByNumber(gxArray_tag* record, std::size_t index, int field,
                                   gxArray_tag* value);
/// Null, and no error, when `record` is null or no struct, or lacks that element or field.
BVG_EXPORT gxArray_tag const* gxGetField(gxArray_tag const* record, std::size_t index,
                                         char const* field_name);
