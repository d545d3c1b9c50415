#pragma once

#include <string>

#include "host/reader.hpp"

namespace fuzz {

/// The expression as a user would write it.
std::string source_of(host::Expression const& expression);

}  // namespace fuzz
