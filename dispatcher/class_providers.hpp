// Finding the builtin libraries that declare a class and its package.
#pragma once

#include "g_dispatcher2/Gdispatcher.hpp"

/// Null when no library declares the interned name.
inline Glm_builtin* FindProvider(Gdispatcher::BuiltinModuleTable const& table, char const* hname) {
    auto const found = table.find(hname);
    return found == table.end() ? nullptr : found->second;
}

/// Which "." of a class name ends its package part.
enum class PackageDot { First, Last };

/// The interned package part, which for an undotted name is all of it. Raises the invalid-name
/// error when the part is empty or the name is too long for a class.
char const* InternPackagePart(Gdispatcher const& dispatcher, char const* class_name,
                              PackageDot dot);
