/*
 * Keeps one interrupt mode per thread, initially on; scope objects set it and, ending innermost
 * first, restore it.
 */
#include "platform/settings/interrupts.hpp"

#include <utility>

namespace {
thread_local ktInterruptMode::Mode current_mode = ktInterruptMode::on;
}

ktInterruptMode::ktInterruptMode(Mode mode) : previous_(std::exchange(current_mode, mode)) {}

ktInterruptMode::~ktInterruptMode() { current_mode = previous_; }

ktInterruptMode::Mode ktInterruptMode::current() { return current_mode; }
