#pragma once

#include <string_view>

#include "platform/export.hpp"

namespace velmar::core::diag {

/// Prints its four arguments on standard error and aborts.
[[noreturn]] BVG_EXPORT void terminate(std::string_view message, char const* file, int line,
                                       char const* function);

}  // namespace velmar::core::diag

/// The process-wide diagnostic switch: whether a failed assertion stops the process. On at first.
BVG_EXPORT bool tq_diag_terminate();
BVG_EXPORT void tq_set_diag_terminate(bool stop);
