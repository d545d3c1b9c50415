/*
 * Counts the open levels per thread and refuses one past the limit.
 */
#include "host/nesting.hpp"

#include "host/errors.hpp"

namespace host {
namespace {

thread_local int depth = 0;

}  // namespace

NestingLevel::NestingLevel() {
    if (depth == kLimit) {
        fail(error_id::kTooDeep, "Calls are nested more than " + std::to_string(kLimit) + " deep.");
    }
    // Comes after the check because a constructor that raises gets no destructor call to undo it.
    ++depth;
}

NestingLevel::~NestingLevel() { --depth; }

}  // namespace host
