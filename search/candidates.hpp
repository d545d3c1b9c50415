// A candidate list is two vectors of equal length: handles, any of which may be null, and the
// interned path shown for each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "dispatcher/handle_watch.hpp"
#include "g_dispatcher2/IGpathctx.hpp"

class Gfh_GANTRO_fn;

/// Appends the pair unless its handle (or, for a null handle, its path text) is listed already.
void gdAddUniqueCandidate(std::vector<Gfh_GANTRO_fn*>& handles, std::vector<char16_t const*>& paths,
                          Gfh_GANTRO_fn* handle, char16_t const* path);

/// One run of a collection. While it lives it is the innermost on its thread, so that a step deep
/// inside can tell whether a hook deleted a handle or module since the run began.
class gdCollectionRun : public DeletionWatch {
public:
    gdCollectionRun() noexcept;
    ~gdCollectionRun();
    gdCollectionRun(gdCollectionRun const&) = delete;
    gdCollectionRun& operator=(gdCollectionRun const&) = delete;

    /// The run that the caller is part of, or null.
    static DeletionWatch const* Innermost() noexcept;

private:
    gdCollectionRun const* outer_;
};

/// Runs `collect`, which appends candidates, until one run sees no path event and no deletion of a
/// handle or module; what a disturbed run appended is dropped, for a handle in it may have gone.
/// Answers false when all of `max_attempts` were disturbed.
template <class Collect>
bool gdCollectOnSteadyPath(IGpathctx const& pathctx, std::vector<Gfh_GANTRO_fn*>& handles,
                           std::vector<char16_t const*>& paths, Collect&& collect,
                           std::optional<unsigned> max_attempts = std::nullopt) {
    std::size_t const handle_count = handles.size();
    std::size_t const path_count = paths.size();
    for (unsigned attempt = 0; attempt != max_attempts; ++attempt) {
        std::uint32_t const change_count = pathctx.get_change_count();
        gdCollectionRun const run;
        collect();
        if (pathctx.get_change_count() == change_count && !run.SawDeletion()) return true;
        handles.resize(handle_count);
        paths.resize(path_count);
    }
    return false;
}
