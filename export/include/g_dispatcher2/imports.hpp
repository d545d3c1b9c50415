// Which full name a function's imports give to a called name.
#pragma once

#include <boost/range/iterator_range_core.hpp>

#include "platform/interfaces/object_system.hpp"

class Gdispatcher;

struct ImportLookupResult {
    enum Kind : int {
        Recognized = 0,  ///< by the class system
        Class = 1,
        StaticMethod = 2,
        None = 3,  ///< or not probed
    };

    char const* name = nullptr;  ///< the interned full name, or null
    bool through_import = false;
    int import_index = 0;  ///< the position of the import that gave the name, when one did
    Kind kind = None;
};

/// The full name from the first import under which `name` exists; else `name`, when that exists.
/// An import is exact ("a.b.c") or a whole package ("a.b.*").
BVG_EXPORT ImportLookupResult gdFindImport(Gdispatcher* dispatcher,
                                           boost::iterator_range<char const* const*> imports,
                                           char const* name, FindStaticMethod static_methods);
