#pragma once

#include <map>
#include <unordered_map>
#include <vector>

class Gfh_GANTRO_fn;

/// The builtins of each toolbox location, and whether its folder is on the path. Locations are
/// interned; handles are borrowed.
class BuiltinFolderTable {
public:
    void Add(Gfh_GANTRO_fn* builtin, char16_t const* location);

    std::vector<char16_t const*> locations;  // in the order first seen
    std::unordered_map<char16_t const*, std::vector<Gfh_GANTRO_fn*>> handles{109};
    std::map<char16_t const*, bool> on_path;
};
