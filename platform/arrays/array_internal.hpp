// What lies behind an array's header.
#pragma once

#include <boost/container/small_vector.hpp>
#include <boost/intrusive/list_hook.hpp>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "platform/arrays/string_array.hpp"

namespace matrix::detail {

/// The elements of a double, int32 or logical array; a double holds each exactly.
using Numbers = boost::container::small_vector<double, 1>;

/// The elements of a cell, or the fields of a struct element by element. They are never written, so
/// copies share them.
struct Container {
    std::vector<std::string> field_names;
    std::vector<std::shared_ptr<gxArray_tag const>> values;
};

struct ClassDefinition {
    std::string name;
    int index;
    std::string subclass;
};

using ArrayData = std::variant<std::monostate, Numbers, std::u16string,
                               Brennvik::String::StringArray, Container, ClassDefinition>;

/// An array leaves its list by itself when it is destroyed.
using ListHook =
    boost::intrusive::list_base_hook<boost::intrusive::link_mode<boost::intrusive::auto_unlink>>;

struct Array : gxArray_tag, ListHook {
    std::size_t rows;
    std::size_t columns;
    std::shared_ptr<ArrayData> data;
};

inline Array& body(gxArray_tag* array) { return *static_cast<Array*>(array); }
inline Array const& body(gxArray_tag const* array) { return *static_cast<Array const*>(array); }

/// Null when the array is null or of another kind.
template <class Data>
Data const* find_data(gxArray_tag const* array) {
    return array ? std::get_if<Data>(body(array).data.get()) : nullptr;
}

template <class Data>
Data const& get_data(gxArray_tag const* array) {
    Data const* data = find_data<Data>(array);
    if (!data) throw std::logic_error("An array was read as a kind that it is not");
    return *data;
}

gxArray_tag* create_array(gxClassID kind, std::size_t rows, std::size_t columns, ArrayData data);

/// Both put their argument on the calling thread's innermost list, if one is open.
void track_array(Array& array) noexcept;
void track_block(void* block);

}  // namespace matrix::detail
