// The list of what the builtin libraries provide.
#pragma once

#include <string>
#include <vector>

#include "builtin/Gfh_builtin.hpp"

enum BuiltinInfoType : int {
    BuiltinInfoFunction = 0,
    BuiltinInfoPackage = 1,
    BuiltinInfoClass = 2,
};

/// Every text is borrowed from the dispatcher or a module. Only a function has the last four.
struct BuiltinAttributes {
    BuiltinInfoType builtin_type;
    char const* module;  ///< may be null
    std::u16string const* component;
    char16_t const* toolbox_loc = nullptr;
    char const* class_type = nullptr;
    int nargin = kCountNotStated;
    int nargout = kCountNotStated;
};

struct BuiltinInfo {
    char const* name;
    BuiltinAttributes attributes;
};

/// With an empty name, every function, package and class, in that order. With a name, the first of
/// these three that has it, at most once for each module. None for a null dispatcher.
std::vector<BuiltinInfo> CollectBuiltinInfos(Gdispatcher const* dispatcher,
                                             std::string const& name);
