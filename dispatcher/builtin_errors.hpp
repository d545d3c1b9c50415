#pragma once

#include "g_dispatcher2/error_annotation.hpp"

/// Names the builtin in the error and in the last error. A null or empty name is passed over, and
/// so is one that begins with "_": such builtins are not for users to see.
inline void NameBuiltinIn(velmar::core::except::IUserException& error, char const* name) {
    if (!name || name[0] == '\0' || name[0] == '_') return;
    Brennvik::Dispatcher::AnnotateWithBuiltinName(error, name);
    Brennvik::Dispatcher::SetLastError(error, name);
}
