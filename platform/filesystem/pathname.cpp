#include "platform/filesystem/pathname.hpp"

#include <algorithm>

#include "platform/settings/switches.hpp"
#include "platform/text/convert.hpp"

namespace tq::filesystem {
namespace {

constexpr char16_t kSeparator = upath_constant::PATHNAME_SEPARATOR;

// Both rely on npos + 1 being 0.
std::u16string_view last_component(std::u16string_view path) {
    return path.substr(path.rfind(kSeparator) + 1);
}

std::u16string_view without_trailing_separators(std::u16string_view path) {
    return path.substr(0, path.find_last_not_of(kSeparator) + 1);
}

}  // namespace

std::u16string get_install_path() { return codecvt_narrow_string_to_ustring(qkGantroRoot()); }

std::u16string codecvt_narrow_string_to_ustring(std::string_view path) {
    return i18n::utf8_to_ustring(path);
}

namespace detail {

std::u16string make_native_form(std::u16string_view path, bool trim) {
    std::u16string native(path);
    auto const doubled = [](char16_t a, char16_t b) { return a == kSeparator && b == kSeparator; };
    native.erase(std::unique(native.begin(), native.end(), doubled), native.end());
    if (trim && native.size() > 1 && native.back() == kSeparator) native.pop_back();
    return native;
}

std::u16string concatenate_pathname(std::u16string_view head, std::u16string_view tail) {
    if (head.empty() || tail.empty()) return std::u16string(head.empty() ? tail : head);
    while (tail.starts_with(kSeparator)) tail.remove_prefix(1);
    std::u16string joined(without_trailing_separators(head));
    joined += kSeparator;
    joined += tail;
    return joined;
}

bool is_absolute(std::u16string_view path) { return path.starts_with(kSeparator); }

PathnameElements extract_pathname_elements(std::u16string_view path) {
    auto const name = last_component(path);
    auto parent = without_trailing_separators(path.substr(0, path.size() - name.size()));
    if (parent.empty() && is_absolute(path)) parent = path.substr(0, 1);

    bool const names_a_folder = name == u"." || name == u"..";
    auto const dot = names_a_folder ? name.size() : std::min(name.rfind(u'.'), name.size());
    return {parent, name.substr(0, dot), name.substr(dot)};
}

std::u16string extract_parent_path(std::u16string_view path) {
    return std::u16string(extract_pathname_elements(path).parent);
}

std::u16string extract_filename(std::u16string_view path) {
    return std::u16string(last_component(path));
}

std::u16string extract_stem(std::u16string_view path) {
    return std::u16string(extract_pathname_elements(path).stem);
}

std::u16string extract_extension(std::u16string_view path) {
    return std::u16string(extract_pathname_elements(path).extension);
}

}  // namespace detail
}  // namespace tq::filesystem
