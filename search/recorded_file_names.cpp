// Finding again, on the current path, a file whose name was recorded elsewhere.
#include <boost/regex.hpp>
#include <optional>
#include <string_view>

#include "g_dispatcher2/file_queries.hpp"
#include "g_dispatcher2/function_api.hpp"
#include "g_dispatcher2/gdWhichInfo.hpp"
#include "platform/filesystem/pathname.hpp"
#include "platform/settings/switches.hpp"
#include "platform/storage/file.hpp"
#include "search/class_folders.hpp"
#include "search/function_kinds.hpp"
#include "search/user_text.hpp"

namespace fs = tq::filesystem::detail;
namespace vfs = velmar::storage::vfs;
using Brennvik::PathManagement::PathEntryPtr;

namespace {

constexpr char16_t kSeparator = tq::filesystem::upath_constant::PATHNAME_SEPARATOR;

/// How the recording machine spells its paths.
struct PathConventions {
    char16_t separator;
    char16_t class_marker;
};

/// Nothing when the field is missing or holds no text.
std::optional<std::u16string> ReadTextField(gxArray_tag const* record, char const* field) {
    std::unique_ptr<char16_t, decltype(&gxFreeEx)> const text(
        gxArrayToUTF16(gxGetField(record, 0, field)), gxFreeEx);
    if (!text) return std::nullopt;
    return text.get();
}

std::optional<PathConventions> ReadConventions(gxArray_tag const* file_system,
                                               char const** field_names) {
    if (!ReadTextField(file_system, field_names[0])) return std::nullopt;
    std::u16string const separator = ReadTextField(file_system, field_names[1]).value_or(u"");
    std::u16string const marker = ReadTextField(file_system, field_names[2]).value_or(u"");
    if (separator.empty() || marker.empty()) return std::nullopt;
    return PathConventions{separator.front(), marker.front()};
}

/// Takes off "C:" or "\\server".
std::u16string_view WithoutDrive(std::u16string_view path) {
    if (path.size() >= 2 && path[1] == u':') return path.substr(2);
    if (!path.starts_with(u"\\\\")) return path;
    std::size_t const share = path.find(u'\\', 2);
    return path.substr(share == path.npos ? 2 : share);
}

/// The recorded path in the local spelling, without drive and extension.
std::u16string Localise(std::u16string_view recorded, PathConventions conventions) {
    std::u16string path(WithoutDrive(recorded));
    for (char16_t& unit : path) {
        if (unit == conventions.separator) {
            unit = kSeparator;
        } else if (unit == conventions.class_marker) {
            unit = u'@';
        }
    }
    path = fs::make_native_form(path);
    path.resize(path.size() - fs::extract_extension(path).size());
    return path;
}

/// The length of the end of a path that must be kept for it to mean the same function: from its
/// class folder, or its private folder, or else its file name.
std::size_t gdNormalizedTailLength(std::u16string_view path) {
    std::size_t const marker = path.rfind(u'@');
    if (marker == 0 || (marker != path.npos && path[marker - 1] == u'/')) {
        return path.size() - marker;
    }
    std::size_t const separator = path.rfind(kSeparator);
    if (separator == path.npos) return 0;
    std::size_t const name_length = path.size() - separator - 1;
    constexpr auto kPrivate = Brennvik::PathManagement::Constants::PrivateFolderStr;
    bool const is_private = fs::extract_filename(path.substr(0, separator)) == kPrivate;
    return is_private ? kPrivate.size() + 1 + name_length : name_length;
}

/// "A.B" for the constructor file "@A/@B/B"; nothing for any other text.
std::optional<std::u16string> NestedConstructorName(std::u16string_view path) {
    static boost::regex const pattern(R"(@[a-zA-Z0-9_]*[\\/]@([a-zA-Z0-9_]*)[\\/]\1)");
    std::string const narrow = tq::i18n::to_string(path);
    boost::smatch match;
    if (!boost::regex_match(narrow, match, pattern)) return std::nullopt;
    std::string const outer_class = narrow.substr(1, narrow.find_first_of("\\/") - 1);
    return tq::i18n::to_ustring(outer_class + '.' + match.str(1));
}

/// The path that `text` finds, or null. A nested constructor's text is replaced by its dotted name,
/// which ends the shortening: the tail "@B/B" of "@A/@B/B" could only find another class.
char16_t const* FindPath(std::u16string& text) {
    Gfh_GANTRO_fn* function = nullptr;
    char16_t const* path = gdFind(text.c_str(), &function, false);
    if (function) path = gdReportedPath(*function);
    if (path) return path;

    auto const class_name = NestedConstructorName(text);
    if (!class_name) return nullptr;
    text = *class_name;
    path = gdFind(text.c_str(), &function, false);
    return gdIsRedirect(function) ? gdReportedPath(*function) : path;
}

bool IsFile(char16_t const* path) {
    GFstat status{};
    return path && ioGetFileStatus(path, &status) == 0 && status.is_folder == 0;
}

/// Drops the leading folders of `text`, one by one, until it finds a file; or answers null.
char16_t const* gdResolveFileTail(Gdispatcher const& dispatcher, std::u16string text,
                                  std::u16string const& local_name, std::size_t minimal_length) {
    while (text.size() >= minimal_length) {
        if (char16_t const* path = FindPath(text); IsFile(path)) {
            if (local_name.empty()) return dispatcher.unicode_names->insert(path);
            return dispatcher.unicode_names->insert(u'%' + (path + (u'>' + local_name)));
        }
        std::size_t const separator = text.find(kSeparator);
        if (separator == text.npos) break;
        text.erase(0, separator + 1);
    }
    return nullptr;
}

/// The folder, inside `package`, of the last class that `path` names; empty when there is none.
PathEntryPtr ClassFolderIn(PathEntryPtr const& package, std::u16string_view path) {
    std::size_t const marker = path.rfind(u'@');
    std::size_t const separator = path.rfind(kSeparator);
    if (!package || marker == path.npos || separator == path.npos || separator < marker) {
        return nullptr;
    }
    try {
        return Brennvik::PathManagement::GetPathEntryFactory()->CreateEntry(
            vfs::AbsoluteIRI(package->GetLocation(), path.substr(marker, separator - marker)));
    } catch (vfs::InvalidIRIException const&) {
        return nullptr;
    } catch (vfs::Exception const&) {
        return nullptr;
    }
}

/// For a file of a class, whose methods may be found only once its definition is loaded.
char16_t const* ResolveClassMember(Gdispatcher& dispatcher, UserText const& name,
                                   std::size_t minimal_length) {
    ClassMemberName const member = gdAnalyseClassMemberName(dispatcher, name.file.c_str());
    Gprotected_gxArray const object = gdCreateObjectOfClass(dispatcher, member.typeidx);
    if (!object) return nullptr;
    if (auto const* path = gdResolveFileTail(dispatcher, name.file, name.local, minimal_length)) {
        return path;
    }
    auto const package = gdFindPackageOfHandleClass(dispatcher, member.typeidx, object.get());
    Gfh_GANTRO_fn const* function =
        gdAcquireGantroFunctionInDir(&dispatcher, ClassFolderIn(package, name.file),
                                     dispatcher.get_unicodefuncname(member.funcidx));
    return function ? function->get_LoadModule()->get_hFullPath() : nullptr;
}

char16_t const* Resolve(Gdispatcher& dispatcher, UserText const& name) {
    std::size_t const minimal_length = gdNormalizedTailLength(name.file);
    char16_t const* path = gdResolveFileTail(dispatcher, name.file, name.local, minimal_length);
    if (!path) path = ResolveClassMember(dispatcher, name, minimal_length);
    if (!path && qkIsStandaloneMode()) {
        path = gdResolveFileTail(dispatcher, name.file, name.local, minimal_length);
    }
    return path;
}

}  // namespace

char16_t const* gdGetNormalizedFilename(bool* unresolved, Gdispatcher* dispatcher,
                                        gxArray_tag const* file_system, gxArray_tag const* record,
                                        char const** field_names) {
    *unresolved = false;
    std::u16string const text = ReadTextField(record, "file").value_or(u"");
    if (text.empty()) return nullptr;
    if (text == dispatcher->builtin_file_name) return dispatcher->builtin_file_name;
    if (text.starts_with(u"%scr")) return dispatcher->unicode_names->insert(u"%");

    char16_t const* path = nullptr;
    if (auto const conventions = ReadConventions(file_system, field_names)) {
        UserText name =
            text.starts_with(u'%') ? gdSplitUserText(text.substr(1)) : UserText{text, {}};
        name.file = Localise(name.file, *conventions);
        path = Resolve(*dispatcher, name);
    }
    *unresolved = !path;
    return path;
}
