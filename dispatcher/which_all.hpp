#pragma once

#include <vector>

#include "g_dispatcher2/Gdispatcher.hpp"
#include "platform/search_path/path.hpp"

/// Appends every function that a name could mean, with the interned path shown for each; the handle
/// is null for a file that is no function. `request_index` is the name with its extension, if the
/// query has one. `extension` and `argument_types` may be null.
void FindAllFunctionsOnPath(Gdispatcher* dispatcher, Brennvik::PathManagement::PathPtr path,
                            int funcidx, int request_index, char16_t const* extension,
                            int class_index, GArgumentTypeIndexes const* argument_types,
                            Brennvik::PathManagement::FilenameMatchingPolicy policy,
                            bool has_folder_part, std::vector<Gfh_GANTRO_fn*>& handles,
                            std::vector<char16_t const*>& paths, bool skip_methods);
