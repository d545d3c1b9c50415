// From a complete name, such as "/a/@Cls/m.g>sub", to the name that users see: "Cls.m>sub".
#include <cstring>
#include <optional>
#include <string_view>

#include "dispatcher/codecs.hpp"
#include "g_dispatcher2/Gfh_GANTRO_fn_impl.hpp"
#include "platform/names/memory.hpp"

namespace {

constexpr auto npos = std::string_view::npos;

/// Takes the last component, with the "/" before it, off `path`.
std::string_view PopComponent(std::string_view& path) {
    std::size_t const slash = path.rfind('/');
    std::string_view const component = path.substr(slash + 1);
    path = path.substr(0, slash == npos ? 0 : slash);
    return component;
}

std::optional<std::string> NameWithinFile(std::string const& stem, std::string const& function) {
    if (function == stem) return function;
    if (function.starts_with(stem + '/')) return stem + '>' + function.substr(stem.size() + 1);

    std::size_t const at = function.starts_with("create@") ? npos : function.find('@');
    if (at == npos) return stem.empty() ? std::nullopt : std::optional(stem + '>' + function);

    std::string const shown =
        (function.starts_with("create_tch%") ? "create" : "") + function.substr(at);
    return stem.empty() ? shown : stem + '>' + shown;
}

/// "C." for the class folder "@C"; empty for any other.
std::string ClassPrefix(std::string_view folder) {
    return folder.size() > 1 && folder[0] == '@' ? std::string(folder.substr(1)) + '.' : "";
}

std::string FolderPrefix(std::string_view path) {
    std::string_view const folder = PopComponent(path);
    bool const has_parent = !path.empty();
    std::string_view const parent = PopComponent(path);

    if (folder == "private") return has_parent ? std::string(parent) + "/private/" : "private/";
    std::string const own_class = ClassPrefix(folder);
    return own_class.empty() ? own_class : ClassPrefix(parent) + own_class;
}

std::optional<std::string> PartialName(std::string_view complete) {
    std::size_t const marker = complete.find('>');
    if (marker == npos || marker == 0 || complete.find('<') < marker || complete[0] == '@' ||
        complete[0] == '%' || complete.starts_with("create@"))
        return std::string(complete);

    std::string_view path = complete.substr(0, marker);
    bool const has_folder = path.find('/') != npos;
    std::string_view const file = PopComponent(path);
    std::string const stem(has_folder ? file.substr(0, file.rfind('.')) : "");

    auto const name = NameWithinFile(stem, std::string(complete.substr(marker + 1)));
    return name ? std::optional(FolderPrefix(path) + *name) : std::nullopt;
}

}  // namespace

char* gdPartialFunctionName(char const* complete_name) {
    auto const name = complete_name ? PartialName(complete_name) : std::nullopt;
    if (!name) return nullptr;
    std::size_t const size = name->size() + 1;
    return static_cast<char*>(std::memcpy(ktMallocWithCheck(size), name->c_str(), size));
}

std::u16string gdPartialFunctionName(std::u16string const& complete_name) {
    return gdUtf8ToUtf16(PartialName(gdUtf16ToUtf8(complete_name)).value_or(""));
}

char16_t const* gdReverseSearchDirSep(char16_t const* path, unsigned long length) {
    std::size_t const slash = std::u16string_view(path, length).rfind(u'/');
    return slash == npos ? path : path + slash + 1;
}
