// Operations on path texts. None touches the disk.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/export.hpp"

namespace tq::filesystem {

class BVG_EXPORT InvalidArgument : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

struct upath_constant {
    static constexpr char16_t PATHNAME_SEPARATOR = u'/';
    static constexpr char16_t GENERIC_PATHNAME_SEPARATOR = u'/';
};

/// The install root (see qkSetInstallRoot).
BVG_EXPORT std::u16string get_install_path();
/// File names are UTF-8.
BVG_EXPORT std::u16string codecvt_narrow_string_to_ustring(std::string_view path);

namespace detail {

/// Runs of separators become one. With `trim`, a trailing one goes too, unless it is all there is.
BVG_EXPORT std::u16string make_native_form(std::u16string_view path, bool trim = true);
/// Joins with exactly one separator; an empty side gives the other side.
BVG_EXPORT std::u16string concatenate_pathname(std::u16string_view head, std::u16string_view tail);
BVG_EXPORT bool is_absolute(std::u16string_view path);

/// Views into a path: "/a/b.c.g" is "/a", "b.c" and ".g"; "/f" has the parent "/" and "f" none;
/// ".g" is all extension and "f." has the extension ".".
struct PathnameElements {
    std::u16string_view parent;
    std::u16string_view stem;
    std::u16string_view extension;
};
BVG_EXPORT PathnameElements extract_pathname_elements(std::u16string_view path);

BVG_EXPORT std::u16string extract_parent_path(std::u16string_view path);
BVG_EXPORT std::u16string extract_filename(std::u16string_view path);
BVG_EXPORT std::u16string extract_stem(std::u16string_view path);
BVG_EXPORT std::u16string extract_extension(std::u16string_view path);

}  // namespace detail
}  // namespace tq::filesystem
