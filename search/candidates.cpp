#include "search/candidates.hpp"

#include <algorithm>
#include <string_view>

namespace {

thread_local gdCollectionRun const* innermost_run = nullptr;

bool IsSamePath(char16_t const* a, char16_t const* b) {
    return a == b || (a && b && std::u16string_view(a) == b);
}

}  // namespace

void gdAddUniqueCandidate(std::vector<Gfh_GANTRO_fn*>& handles, std::vector<char16_t const*>& paths,
                          Gfh_GANTRO_fn* handle, char16_t const* path) {
    bool const listed = handle ? std::find(handles.begin(), handles.end(), handle) != handles.end()
                               : std::any_of(paths.begin(), paths.end(), [path](auto const* other) {
                                     return IsSamePath(path, other);
                                 });
    if (listed) return;
    paths.push_back(path);
    handles.push_back(handle);
}

gdCollectionRun::gdCollectionRun() noexcept : outer_(innermost_run) { innermost_run = this; }

gdCollectionRun::~gdCollectionRun() { innermost_run = outer_; }

DeletionWatch const* gdCollectionRun::Innermost() noexcept { return innermost_run; }
