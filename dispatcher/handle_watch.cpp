#include "dispatcher/handle_watch.hpp"

// The library is loaded with its host, never opened later, so its watches take the cheap model.
__thread HeldWatch* HeldWatch::innermost_ __attribute__((tls_model("initial-exec"))) = nullptr;
__thread LookupWatch* LookupWatch::innermost_ __attribute__((tls_model("initial-exec"))) = nullptr;

void HeldWatch::Tell(void const* object) noexcept {
    for (LookupWatch* lookup = LookupWatch::innermost_; lookup; lookup = lookup->outer_) {
        if (lookup->caller == object) lookup->caller = nullptr;
        if (lookup->held == object) lookup->held = nullptr;
    }
    for (HeldWatch* watch = innermost_; watch; watch = watch->outer_) watch->Losing(object);
}
