#pragma once

#include "platform/interfaces/builtin_module.hpp"

class Glm_builtin;

/// How the files of one extension become modules.
struct ExtensionConstructor {
    unsigned precedence;
    Glm_builtin const* owner;   // borrowed: it deletes its records before it goes
    FileModuleFactory factory;  // null while the owner is not loaded
};
