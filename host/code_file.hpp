// The ".g" file kind.
#pragma once

#include "platform/interfaces/builtin_module.hpp"

namespace host {

/// The kind's FileModuleFactory. It does not read the file.
BVG_EXPORT Glm_file* make_code_file(Gdispatcher* dispatcher, char16_t const* hfull_path);

}  // namespace host
