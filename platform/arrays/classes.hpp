// The classes that the array library can make objects of.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/arrays/array.hpp"

/// Makes a class known in the active context. `subclass` is its kind: "value" or "handle".
BVG_EXPORT void gxDefineClass(std::string_view name, int class_index, std::string_view subclass);
BVG_EXPORT void gxForgetClass(std::string_view name);
/// `name` is the class, "." and the method.
BVG_EXPORT void gxDefineStaticMethod(std::string_view name);

/// Whether the class is defined or an opaque class offers it.
BVG_EXPORT bool gxFindClass(char const* name);
/// A new object, or null for an unknown class. An opaque class that offers the name is asked first.
BVG_EXPORT gxArray_tag* gxCreateClassArray(char const* name);
/// The kind of an object's class; the empty text for other arrays.
BVG_EXPORT char const* gxGetSubclass(gxArray_tag const* array);
/// An array that stands for the static method, or null when there is none.
BVG_EXPORT gxArray_tag* gxCreateStaticMethodArray(char const* name);

/// A class system's record of a method or package function.
struct gxMethod {
    std::u16string full_path;
};
/// Writes the terminated path; the empty text for null or a path that does not fit.
BVG_EXPORT void gxGetMethodFullPath(gxMethod const* method, char16_t* out, std::size_t capacity);

/// The callbacks of an opaque class. Each is stored as an xxFcn and called under its own type; this
/// library calls only the two that it names.
using xxFcn = void (*)();
struct xxFcnTable {
    static constexpr std::size_t kCreateClassArrayByName = 0;  ///< gxArray_tag* (char const*)
    static constexpr std::size_t kIsClassKnown = 2;            ///< bool (char const*)

    std::array<xxFcn, 48> entries;
};

/// Registers an opaque class for the whole process and takes its table, which came from ktCalloc.
/// Answers 0, leaving the table with the caller, when the name is taken or `flags` is not 0.
BVG_EXPORT int gxSubclassOpaqueArray(char const* name, xxFcnTable* table, int flags);
/// Null when there is no such opaque class.
BVG_EXPORT xxFcnTable const* gxGetOpaqueClassTable(char const* name);

/// A letter, then letters, digits and "_", in ASCII and at most 255 of them.
BVG_EXPORT bool gxIsValidGanNamePart(char const* name, int length);
BVG_EXPORT bool gxIsValidGanName(char const* name);
