// Questions about the files and folders of the current dispatcher's search path.
//
// A text that is too long, is no valid name or finds nothing gives "no": 0, false, empty or null,
// and so does every question when no dispatcher is current.
#pragma once

#include <cstddef>
#include <string>

#include "platform/search_path/path_entry.hpp"

class Gdispatcher;
class Gfh_GANTRO_fn;
struct gxArray_tag;

/// The units, terminator included, that an output buffer must hold. A path that does not fit
/// counts as not found.
inline constexpr std::size_t gdFileNameCapacity = 4353;

/// 1 ".gexv64", 3 ".trm" or ".trx", 4 ".w", 5 ".g", 6 ".gdt", 7 ".gnx", 8 ".gnapp", 9 ".trc", in
/// any letter case; 0 for anything else.
using gdFileTypeCode = int;

extern "C" {

/// The kind and the full path of the file that a name resolves to.
BVG_EXPORT gdFileTypeCode gdIsGantroFile(char16_t const* name, char16_t* full_path,
                                         bool ignore_dynamic_methods);
/// The first file of a name. Unless `exact_name` is set, a name without an extension means a file
/// without one, rather than a function.
BVG_EXPORT bool gdFindFirstFileNameMaybeIgnoringDynamicMethods(char16_t const* name,
                                                               bool exact_name, char16_t* out,
                                                               bool ignore_dynamic_methods);
/// The same in the default character set, with dynamic methods. Any error gives false.
BVG_EXPORT bool gdFindFirstFileName(char const* name, bool exact_name, char* out);

}  // extern "C"

BVG_EXPORT bool gdFindFirstFileName(char16_t const* name, bool exact_name, char16_t* out);

/// In these three any error gives "no" and leaves the output as it was.
BVG_EXPORT gdFileTypeCode gdIsGantroFile(std::u16string const& name, std::u16string& full_path,
                                         bool ignore_dynamic_methods);
BVG_EXPORT bool gdFindFirstFileNameMaybeIgnoringDynamicMethods(std::u16string const& name,
                                                               bool exact_name, std::u16string& out,
                                                               bool ignore_dynamic_methods);
BVG_EXPORT bool gdFindFirstFileName(std::u16string const& name, bool exact_name,
                                    std::u16string& out);

/// Whether a plain folder of the path ends with the folder names `dir`; the first that does goes
/// to `full_text`.
BVG_EXPORT bool gdIsDirOnPath(std::u16string const& dir, std::u16string& full_text);

/// The current path's entry of the folder that holds the function's file; else empty.
BVG_EXPORT Brennvik::PathManagement::PathEntryPtr gdGetFunctionDirHandle(
    Gfh_GANTRO_fn const* function);

/// Finds again, on the current path, a file whose name was recorded elsewhere; the answer is
/// interned. `unresolved` says whether a file was named and not found.
///
/// The field "file" of `record` holds a path, or "%path>local function". Of the three `field_names`
/// of `file_system`, the second gives the recording machine's path separator and the third its
/// mark for class folders.
BVG_EXPORT char16_t const* gdGetNormalizedFilename(bool* unresolved, Gdispatcher* dispatcher,
                                                   gxArray_tag const* file_system,
                                                   gxArray_tag const* record,
                                                   char const** field_names);
