#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "search/partial_path.hpp"

class Glm_GANTRO_fn;

/// Says which modules of the current dispatcher a name or partial path denotes: the files of that
/// name, in any letter case, and the other modules whose path is the name.
class gdModuleNameMatcher {
public:
    /// `text` is borrowed. With `path_only`, only files match.
    gdModuleNameMatcher(char16_t const* text, bool path_only);

    bool matches(Glm_GANTRO_fn const& module) const;

    /// The text as the running function's imports complete it; empty with `path_only`.
    std::string const& function_name() const { return function_name_; }

private:
    bool matches_file(Glm_GANTRO_fn const& module) const;

    Gdispatcher* dispatcher_;
    char16_t const* text_;
    bool path_only_;
    std::string function_name_;
    int funcidx_ = 0;
    std::array<char16_t, kFolderTextCapacity> folder_;
    std::size_t folder_length_;
    std::array<char16_t, kFolderTextCapacity> class_folder_;
    std::size_t class_folder_length_;
    bool extension_not_registered_;
};
