// A candidate list is two vectors of equal length: handles, any of which may be null, and the
// interned path shown for each.
#pragma once

#include <vector>

class Gfh_GANTRO_fn;

/// Appends the pair unless its handle (or, for a null handle, its path text) is listed already.
void gdAddUniqueCandidate(std::vector<Gfh_GANTRO_fn*>& handles, std::vector<char16_t const*>& paths,
                          Gfh_GANTRO_fn* handle, char16_t const* path);
