#pragma once

#include <string>
#include <unordered_map>

#include "platform/search_path/path.hpp"

namespace host {

/// The class and package folders of one path, by the dotted name that each spells.
struct SpecialFolders {
    /// The folders of a name are in path order.
    using ByName = std::unordered_map<std::string, Brennvik::PathManagement::PathEntries>;

    SpecialFolders() = default;
    explicit SpecialFolders(Brennvik::PathManagement::IPath const& path);

    ByName classes;
    ByName packages;
};

/// The dotted name of the class that a folder belongs to; empty when there is none.
std::string class_name_of(std::u16string_view folder);

}  // namespace host
