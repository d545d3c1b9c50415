#include "dispatcher/handle_watch.hpp"

namespace {

/// What the slot holds once its handle went: no handle's address.
char const gone = 0;

}  // namespace

// The library is loaded with its host, never opened later, so its watches take the cheap model.
__thread HeldWatch* HeldWatch::innermost_ __attribute__((tls_model("initial-exec"))) = nullptr;
__thread void const* SlotWatch::slot_ __attribute__((tls_model("initial-exec"))) = nullptr;

void HeldWatch::Tell(void const* object) noexcept {
    if (SlotWatch::slot_ == object) SlotWatch::slot_ = &gone;
    for (HeldWatch* watch = innermost_; watch; watch = watch->outer_) watch->Losing(object);
}
