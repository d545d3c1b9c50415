#include "search/candidates.hpp"

#include <algorithm>
#include <string_view>

namespace {

__thread gdCollectionRun* innermost_run __attribute__((tls_model("initial-exec"))) = nullptr;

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

char16_t const gdGoneCandidatePath[] = u"";

bool gdForgetGoneCandidate(std::vector<Gfh_GANTRO_fn*>& handles,
                           std::vector<char16_t const*>& paths, std::size_t first,
                           void const* gone) noexcept {
    bool held = false;
    for (std::size_t i = first; i < handles.size(); ++i) {
        if (!gdForgetIfGone(handles[i], gone)) continue;
        held = true;
        if (i < paths.size()) paths[i] = gdGoneCandidatePath;
    }
    return held;
}

void gdDropGoneCandidates(std::vector<Gfh_GANTRO_fn*>& handles, std::vector<char16_t const*>& paths,
                          std::size_t first) {
    std::size_t kept = first;
    for (std::size_t i = first; i < handles.size(); ++i) {
        if (i < paths.size() && paths[i] == gdGoneCandidatePath) continue;
        handles[kept] = handles[i];
        if (i < paths.size()) paths[kept] = paths[i];
        ++kept;
    }
    handles.resize(kept);
    paths.resize(std::min(paths.size(), kept));
}

gdCollectionRun::gdCollectionRun(void const* owner, std::vector<Gfh_GANTRO_fn*>& handles,
                                 std::vector<char16_t const*>& paths, std::size_t first,
                                 bool last) noexcept
    : owner_(owner),
      handles_(handles),
      paths_(paths),
      first_(first),
      last_(last),
      outer_(innermost_run) {
    innermost_run = this;
}

gdCollectionRun::~gdCollectionRun() { innermost_run = outer_; }

gdCollectionRun* gdCollectionRun::Of(void const* owner) noexcept {
    gdCollectionRun* run = innermost_run;
    while (run && run->owner_ != owner) run = run->outer_;
    return run;
}

void gdCollectionRun::Losing(void const* object) noexcept {
    lost_ |= gdForgetGoneCandidate(handles_, paths_, first_, object);
}
