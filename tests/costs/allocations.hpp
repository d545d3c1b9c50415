#pragma once

#include <cstddef>

namespace test {

/// How many heap blocks the calling thread has asked for so far, in any library of the process.
/// Only the difference of two readings has a meaning.
std::size_t allocation_count();

}  // namespace test
