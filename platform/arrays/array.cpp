/*
 * Creates, reads, changes and frees the arrays behind gxArray_tag pointers. Each array is a header
 * with its size and a shared pointer to its data, so a shared copy costs one new header, and
 * set_value separates the data before it writes. New arrays are temporaries on a tracking list.
 * Storing one in a cell or struct, or giving it another scope, takes it off that list.
 */
#include "platform/arrays/array.hpp"

#include <algorithm>
#include <new>
#include <utility>

#include "platform/arrays/array_internal.hpp"
#include "platform/names/memory.hpp"
#include "platform/text/convert.hpp"

using namespace matrix::detail;

namespace {

/// More than any memory holds, and less than any container's own limit.
constexpr std::size_t kMaxElements = std::size_t{1} << 48;

// Indexed by gxClassID, so the order has to match the values of that enumeration.
constexpr char const* kClassNames[] = {"unassigned", "double", "int32", "logical",
                                       "char",       "string", "cell",  "struct"};

// Divides because a * b could wrap around before it was compared. With b = 2^20, a may be at most
// 2^28; a zero b skips the division and gives 0.
std::size_t checked_product(std::size_t a, std::size_t b) {
    if (b != 0 && a > kMaxElements / b) throw std::bad_alloc();
    return a * b;
}

// The one place where arrays are allocated, so that all of them get tracked. It takes the data as
// a shared pointer to let gxCreateSharedDataCopy pass on that of the original.
gxArray_tag* create_temporary(gxClassID kind, std::size_t rows, std::size_t columns,
                              std::shared_ptr<ArrayData> data) {
    auto* array = new Array{{kind, gxSCOPE_TEMPORARY}, {}, rows, columns, std::move(data)};
    track_array(*array);
    return array;
}

// Cells and structs both keep a Container, so the type of the data alone does not tell them apart.
// An array of the wrong class is passed on as null and is treated like one.
Container const& get_container(gxArray_tag const* array, gxClassID kind) {
    return get_data<Container>(array && array->class_id == kind ? array : nullptr);
}

/// The place of one field of one element among a struct's values.
std::size_t field_position(gxArray_tag const* record, std::size_t index, std::size_t field) {
    std::size_t const fields = get_container(record, gxSTRUCT_CLASS).field_names.size();
    // A negative field number arrives here as a huge unsigned one and is refused by the same test.
    if (index >= gxGetNumberOfElements(record) || field >= fields) {
        throw std::out_of_range("A struct has no such element or field");
    }
    // The fields of one element lie side by side: with 3 fields, field 1 of element 2 is at 2 * 3
    // + 1 = 7.
    return index * fields + field;
}

void set_value(gxArray_tag* array, gxClassID kind, std::size_t position,
               matrix::unique_gxarray_ptr value) {
    Container const& container = get_container(array, kind);
    auto& data = body(array).data;
    // If another array shares the data, this one first gets its own, so that the change does not
    // show in the other. A sole owner writes in place.
    if (data.use_count() > 1) data = std::make_shared<ArrayData>(container);
    // at raises for a position past the end, and the value is then freed with the parameter that
    // owns it.
    std::get<Container>(*data).values.at(position) = std::move(value);
}

}  // namespace

gxArray_tag* matrix::detail::create_array(gxClassID kind, std::size_t rows, std::size_t columns,
                                          ArrayData data) {
    return create_temporary(kind, rows, columns, std::make_shared<ArrayData>(std::move(data)));
}

// Deletes through the full type, so that the shared data is released too and goes with its last
// user. Null does nothing.
void gxDestroyArray(gxArray_tag* array) { delete static_cast<Array*>(array); }

void gxSetArrayScope(gxArray_tag* array, gxScope scope) {
    // The tracking list is for temporaries, so an array that takes another scope has to leave it.
    if (scope != gxSCOPE_TEMPORARY) body(array).unlink();
    array->scope = scope;
}

// The copy is a temporary of its own, whatever the scope of the original.
gxArray_tag* gxCreateSharedDataCopy(gxArray_tag const* array) {
    Array const& original = body(array);
    return create_temporary(original.class_id, original.rows, original.columns, original.data);
}

matrix::unique_gxarray_ptr matrix::from_gantro(gxArray_tag* array) {
    // Off the list first, so that it no longer holds an array that the unique pointer will free.
    // Null gives an empty pointer.
    if (array) body(array).unlink();
    return unique_gxarray_ptr(array);
}

int _get_class_id_non_trivial(gxArray_tag const* array) {
    return get_data<ClassDefinition>(array).index;
}

char const* gxGetClassName(gxArray_tag const* array) {
    auto const* definition = find_data<ClassDefinition>(array);
    // Data with a class definition brings its own name; the table serves the built-in classes.
    // Neither string belongs to the caller.
    return definition ? definition->name.c_str() : kClassNames[array->class_id];
}

std::size_t gxGetM(gxArray_tag const* array) { return body(array).rows; }

std::size_t gxGetN(gxArray_tag const* array) { return body(array).columns; }

std::size_t gxGetNumberOfElements(gxArray_tag const* array) {
    return gxGetM(array) * gxGetN(array);
}

gxArray_tag* gxCreateUnassigned() { return create_array(gxUNASSIGNED_CLASS, 0, 0, {}); }

gxArray_tag* gxCreateDoubleMatrix(std::size_t rows, std::size_t columns) {
    // Parentheses make that many zeros, whereas the braces in the scalar functions below make one
    // element with the given value.
    return create_array(gxDOUBLE_CLASS, rows, columns, Numbers(checked_product(rows, columns)));
}

gxArray_tag* gxCreateDoubleScalar(double value) {
    return create_array(gxDOUBLE_CLASS, 1, 1, Numbers{value});
}

gxArray_tag* gxCreateInt32Scalar(std::int32_t value) {
    // A double holds every 32-bit integer exactly, so Numbers can serve this class as well.
    return create_array(gxINT32_CLASS, 1, 1, Numbers{static_cast<double>(value)});
}

gxArray_tag* gxCreateLogicalScalar(bool value) {
    return create_array(gxLOGICAL_CLASS, 1, 1, Numbers{static_cast<double>(value)});
}

// Gives the first element of an array of any size; an empty one raises.
double gxGetScalar(gxArray_tag const* array) {
    auto const& numbers = get_data<Numbers>(array);
    if (numbers.empty()) throw std::out_of_range("An empty array has no first element");
    return numbers.front();
}

gxArray_tag* gxCreateString(std::u16string_view text) {
    // An empty text is 0 by 0, not 1 by 0; any other is a single row.
    return create_array(gxCHAR_CLASS, text.empty() ? 0 : 1, text.size(), std::u16string(text));
}

gxArray_tag* gxCreateString(std::string_view text) {
    return gxCreateString(tq::i18n::utf8_to_ustring(text));
}

gxArray_tag* gxCreateCharMatrix(std::size_t rows, std::size_t columns) {
    return create_array(gxCHAR_CLASS, rows, columns,
                        std::u16string(checked_product(rows, columns), u' '));
}

std::u16string_view gxGetChars(gxArray_tag const* array) { return get_data<std::u16string>(array); }

char16_t* gxArrayToUTF16(gxArray_tag const* array) {
    auto const* text = find_data<std::u16string>(array);
    if (!text) return nullptr;
    // One more than the text, for the terminator that c_str supplies.
    std::size_t const units = text->size() + 1;
    ktUniquePtr<char16_t> copy(static_cast<char16_t*>(ktMallocWithCheck(units * sizeof(char16_t))));
    std::copy_n(text->c_str(), units, copy.get());
    // The block still has its owner here, so it is freed if tracking raises; only then is it
    // released to the caller.
    track_block(copy.get());
    return copy.release();
}

gxArray_tag* gxCreateCellMatrix(std::size_t rows, std::size_t columns) {
    Container cell;
    // The elements start as null and stay so until gxSetCell fills them.
    cell.values.resize(checked_product(rows, columns));
    return create_array(gxCELL_CLASS, rows, columns, std::move(cell));
}

// Takes over the value even when the call raises, so the caller must not free it afterwards.
void gxSetCell(gxArray_tag* cell, std::size_t index, gxArray_tag* value) {
    set_value(cell, gxCELL_CLASS, index, matrix::from_gantro(value));
}

// The element still belongs to the cell, so the caller must not destroy it. An index past the end
// raises.
gxArray_tag const* gxGetCell(gxArray_tag const* cell, std::size_t index) {
    return get_container(cell, gxCELL_CLASS).values.at(index).get();
}

gxArray_tag* gxCreateStructMatrix(std::size_t rows, std::size_t columns,
                                  std::span<char const* const> field_names) {
    Container record;
    record.field_names.assign(field_names.begin(), field_names.end());
    // One slot for each field of each element. Both products are checked, since rows times columns
    // may fit while the fields push it past the limit.
    record.values.resize(checked_product(checked_product(rows, columns), field_names.size()));
    return create_array(gxSTRUCT_CLASS, rows, columns, std::move(record));
}

int gxGetNumberOfFields(gxArray_tag const* record) {
    return static_cast<int>(get_container(record, gxSTRUCT_CLASS).field_names.size());
}

char const* gxGetFieldNameByNumber(gxArray_tag const* record, int field) {
    return get_container(record, gxSTRUCT_CLASS).field_names.at(field).c_str();
}

void gxSetFieldByNumber(gxArray_tag* record, std::size_t index, int field, gxArray_tag* value) {
    // Taken over before the position is worked out, so that the value is freed if that raises.
    auto owned = matrix::from_gantro(value);
    std::size_t const position = field_position(record, index, field);
    set_value(record, gxSTRUCT_CLASS, position, std::move(owned));
}

// A missing element, an unknown name and a field not yet set all give null, so the result does not
// tell them apart. A cell has no field names and gives null too.
gxArray_tag const* gxGetField(gxArray_tag const* record, std::size_t index,
                              char const* field_name) {
    auto const* container = find_data<Container>(record);
    if (!container || index >= gxGetNumberOfElements(record)) return nullptr;
    auto const& names = container->field_names;
    auto const field = std::find(names.begin(), names.end(), field_name);
    if (field == names.end()) return nullptr;
    return container->values[field_position(record, index, field - names.begin())].get();
}
