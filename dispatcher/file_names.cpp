// Taking a file name apart into a function's name and an extension.
#include <string_view>

#include "dispatcher/FuncidxTuple.hpp"
#include "search/partial_path.hpp"

namespace {

constexpr std::size_t npos = std::u16string_view::npos;

/// The folder part must fit a folder text with its last separator and its terminator.
constexpr std::size_t kMaxSlashPosition = kFolderTextCapacity - 2;

// The name must not be empty, since `front` and `back` have no meaning on an empty view; the
// caller turns empty names away first. A trailing slash is refused here, so the base that is cut
// off later has at least one character.
bool IsWellFormed(std::u16string_view name) {
    return name.size() <= kMaxUserPathLength && name.front() != u' ' && name.back() != u' ' &&
           name.back() != u'/' && name.find_first_of(u">*") == npos;
}

/// `base` does not begin with a dot.
char16_t const* ExtensionOf(std::u16string_view base) {
    // Only the last dot counts, and a dot just before it means no extension: "a.b.m" gives ".m",
    // "a..m" gives null. As the base does not begin with a dot, `dot - 1` cannot wrap. The result
    // points into the caller's text and ends where that text ends.
    std::size_t const dot = base.rfind(u'.');
    return dot == npos || base[dot - 1] == u'.' ? nullptr : base.data() + dot;
}

}  // namespace

bool gdIsPartialPath(char16_t const* name, char16_t const** extension,
                     char16_t const** last_slash) {
    if (!name || !*name) return false;
    // Accepted without further checks and without writing either output, as on the paths that
    // return false. Callers must therefore set their pointers beforehand.
    if (*name == u'%') return true;

    std::u16string_view const text(name);
    if (!IsWellFormed(text)) return false;
    std::size_t const slash = text.rfind(u'/');
    // A slash at position p needs p + 2 units, for the folder with its separator and the
    // terminator. With a capacity of 10, the last position allowed would be 8.
    if (slash != npos && slash > kMaxSlashPosition) return false;
    std::u16string_view const base = slash == npos ? text : text.substr(slash + 1);
    if (base.starts_with(u' ') || base.starts_with(u'.')) return false;

    if (extension) *extension = ExtensionOf(base);
    if (last_slash) *last_slash = slash == npos ? nullptr : name + slash;
    return true;
}

bool Gdispatcher::is_PartialPath(char16_t const* name, char16_t const** extension,
                                 char16_t const** last_slash) const {
    return gdIsPartialPath(name, extension, last_slash);
}

char16_t const* Gdispatcher::get_funcidx_and_extension(char16_t const* file_name, int& funcidx) {
    // On this path `funcidx` keeps the value that the caller gave it.
    if (!file_name || !*file_name) return nullptr;

    int typeidx = 0;
    bool is_public = false, is_constructor = false, is_first = false, is_private = false;
    char16_t const* const extension =
        gdGetPathnameAspects(this, unicode_names->insert(file_name), funcidx, typeidx, is_public,
                             is_constructor, is_first, is_private, nullptr, nullptr, true);
    // The order matters: the record is looked up only once there is a non-empty extension.
    if (!extension || !*extension || RecordOf(*this, funcidx).is_dotted) return nullptr;
    return extension;
}

char16_t const* Gdispatcher::get_extension(char16_t const* file_name) {
    int funcidx = 0;
    return get_funcidx_and_extension(file_name, funcidx);
}
