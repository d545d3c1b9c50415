#include "platform/diagnostics/terminate.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {
std::atomic<bool> stop_on_failed_assertion = true;
}

void velmar::core::diag::terminate(std::string_view message, char const* file, int line,
                                   char const* function) {
    std::fprintf(stderr, "fatal: %.*s\n  at %s:%d\n  in %s\n", static_cast<int>(message.size()),
                 message.data(), file, line, function);
    std::abort();
}

bool tq_diag_terminate() { return stop_on_failed_assertion; }

void tq_set_diag_terminate(bool stop) { stop_on_failed_assertion = stop; }
