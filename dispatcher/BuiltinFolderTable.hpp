#pragma once

#include <map>
#include <unordered_map>
#include <vector>

class Gdispatcher;
class Gfh_GANTRO_fn;

/// The builtins of each toolbox location, and whether its folder is on the path. Locations are
/// interned; handles are borrowed.
class BuiltinFolderTable {
public:
    void Add(Gdispatcher const& dispatcher, Gfh_GANTRO_fn* builtin, char16_t const* location);

    std::vector<char16_t const*> locations;  // in the order first seen
    std::unordered_map<char16_t const*, std::vector<Gfh_GANTRO_fn*>> handles{109};
    std::map<char16_t const*, bool> on_path;
    /// Locations by the interned real name of their folder. The path spells a folder with its links
    /// resolved, and so not always below a toolbox root.
    std::unordered_map<char16_t const*, char16_t const*> by_real_folder;
};
