#include "dispatcher/handle_watch.hpp"

namespace {

// The library is loaded with its host, never opened later, so its watches take the cheap model.
__thread HeldWatch* innermost __attribute__((tls_model("initial-exec"))) = nullptr;

}  // namespace

HeldWatch::HeldWatch() noexcept : outer_(innermost) { innermost = this; }

HeldWatch::~HeldWatch() { innermost = outer_; }

void HeldWatch::Tell(void const* object) noexcept {
    for (HeldWatch* watch = innermost; watch; watch = watch->outer_) watch->Losing(object);
}
