// The classes that the folders of a partial path name.
#pragma once

#include "platform/arrays/array.hpp"
#include "platform/search_path/path.hpp"

class Gdispatcher;

/// What a partial path such as "+p/@C/m.g" names.
struct ClassMemberName {
    int funcidx = 0;
    int typeidx = 0;                      ///< 0 when its folders name no class
    char16_t const* extension = nullptr;  ///< the dot in the text, or null
};

ClassMemberName gdAnalyseClassMemberName(Gdispatcher& dispatcher, char16_t const* text);

/// An object of the class, whose making loads the class's definition; null for class index 0 and
/// for a class that the array library does not know.
Gprotected_gxArray gdCreateObjectOfClass(Gdispatcher const& dispatcher, int typeidx);

/// The first folder on the current path of the outermost package of `object`'s class, `typeidx`.
/// Empty unless that is a handle class in a package; `object` may be null.
Brennvik::PathManagement::PathEntryPtr gdFindPackageOfHandleClass(Gdispatcher const& dispatcher,
                                                                  int typeidx,
                                                                  gxArray_tag const* object);
