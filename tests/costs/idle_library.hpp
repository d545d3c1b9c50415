#pragma once

#include <string>
#include <vector>

#include "tests/support/world.hpp"

namespace test {

/// Gives a world that has yet to start a library of builtins that do nothing.
void add_idle_library(World& world, std::vector<std::string> const& names);

}  // namespace test
