#include "dispatcher/handle_watch.hpp"

namespace {

thread_local std::uint64_t deletions = 0;
thread_local LifeWatch* innermost = nullptr;

}  // namespace

std::uint64_t Gdispatcher::deletion_count() noexcept { return deletions; }

void Gdispatcher::count_deletion() noexcept { ++deletions; }

LifeWatch::LifeWatch(void const* object) noexcept : object_(object), outer_(innermost) {
    innermost = this;
}

LifeWatch::~LifeWatch() { innermost = outer_; }

void LifeWatch::Lose(void const* object) noexcept {
    Gdispatcher::count_deletion();
    for (LifeWatch* watch = innermost; watch; watch = watch->outer_) {
        if (watch->object_ == object) watch->lost_ = true;
    }
}
