#include "dispatcher/handle_watch.hpp"

namespace {

thread_local std::uint64_t deletions = 0;

}  // namespace

std::uint64_t Gdispatcher::deletion_count() noexcept { return deletions; }

void Gdispatcher::count_deletion() noexcept { ++deletions; }
