#include "platform/diagnostics/timer.hpp"

#include <chrono>
#include <string>

#include "platform/diagnostics/logger.hpp"

namespace {

using Clock = std::chrono::steady_clock;

constexpr velmar::core::log::Level kTimingLevel = 1;

thread_local Clock::time_point started;

}  // namespace

void ktTicImpl() { started = Clock::now(); }

void ktTocImpl(char const* label) {
    std::chrono::duration<double> const elapsed = Clock::now() - started;
    velmar::core::log::Logger const logger("timing");
    if (logger.enabled(kTimingLevel)) {
        logger.write(kTimingLevel, label + (": " + std::to_string(elapsed.count()) + " s"));
    }
}
