// A candidate list is two vectors of equal length: handles, any of which may be null, and the
// interned path shown for each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "g_dispatcher2/IGpathctx.hpp"

class Gfh_GANTRO_fn;

/// Appends the pair unless its handle (or, for a null handle, its path text) is listed already.
void gdAddUniqueCandidate(std::vector<Gfh_GANTRO_fn*>& handles, std::vector<char16_t const*>& paths,
                          Gfh_GANTRO_fn* handle, char16_t const* path);

/// Runs `collect`, which appends candidates, until one run sees no path event; what a disturbed run
/// appended is dropped. Answers false when all of `max_attempts` were disturbed.
template <class Collect>
bool gdCollectOnSteadyPath(IGpathctx const& pathctx, std::vector<Gfh_GANTRO_fn*>& handles,
                           std::vector<char16_t const*>& paths, Collect&& collect,
                           std::optional<unsigned> max_attempts = std::nullopt) {
    std::size_t const handle_count = handles.size();
    std::size_t const path_count = paths.size();
    for (unsigned attempt = 0; attempt != max_attempts; ++attempt) {
        std::uint32_t const change_count = pathctx.get_change_count();
        collect();
        if (pathctx.get_change_count() == change_count) return true;
        handles.resize(handle_count);
        paths.resize(path_count);
    }
    return false;
}
