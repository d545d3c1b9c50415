// What the builtin units share for logging and for stopping the process.
#pragma once

#include <string_view>

#include "platform/diagnostics/logger.hpp"
#include "platform/diagnostics/terminate.hpp"

inline constexpr char kBuiltinLoggerName[] = "g_dispatcher::builtinfcn";

/// The levels of that logger; 0x20 is that of its trace scopes.
enum BuiltinLogLevel : velmar::core::log::Level {
    kLogHandles = 0x1,
    kLogSkippedBundles = 0x8,
    kLogModuleSteps = 0x10,
    kLogDiscoveryFailures = 0x200,
};

/// Stops the process, whatever the diagnostic switch says, and reports the caller's position.
[[noreturn]] inline void FatalStop(std::string_view message, char const* file = __builtin_FILE(),
                                   int line = __builtin_LINE(),
                                   char const* function = __builtin_FUNCTION()) {
    velmar::core::diag::terminate(message, file, line, function);
}
