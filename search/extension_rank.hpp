#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "platform/search_path/path_entry.hpp"

/// 1 + the position of the first of `extensions` that matches a file's; one more than their number
/// when none does. Of two files of one name in a folder, the higher rank wins.
inline int gdExtensionRank(Brennvik::PathManagement::FilenameMatcher const& matches,
                           std::vector<std::u16string> const& extensions,
                           std::u16string_view extension) {
    auto const match = std::find_if(extensions.begin(), extensions.end(),
                                    [&](auto const& wanted) { return matches(wanted, extension); });
    return static_cast<int>(match - extensions.begin()) + 1;
}
