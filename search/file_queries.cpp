/*
 * Answers queries about files and folders on the current path and hands the resulting paths back
 * as text. The UTF-16 buffer forms do the work: a name goes through FindFile to a search in the
 * current dispatcher, and CopyPath puts the path into the caller's buffer. The u16string forms of
 * the file queries run them through QueryIntoString, which lends a buffer and turns errors into a
 * "no". A buffer that a caller passes needs room for gdFileNameCapacity characters, because no
 * length comes with it.
 */
#include "g_dispatcher2/file_queries.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "dispatcher/current_dispatcher.hpp"
#include "dispatcher/names.hpp"
#include "dispatcher/scopes.hpp"
#include "g_dispatcher2/gdWhichInfo.hpp"
#include "g_dispatcher2/path_names.hpp"
#include "platform/filesystem/pathname.hpp"
#include "platform/text/convert.hpp"
#include "search/folder_search.hpp"
#include "search/partial_path.hpp"

namespace fs = tq::filesystem::detail;
using Brennvik::PathManagement::PathEntryPtr;

namespace {

// The capacity counts the terminator, so the longest accepted path exactly fills a buffer. The
// length checks against the two constants agree only while this holds.
static_assert(gdFileNameCapacity == kMaxUserPathLength + 1);

struct FileKind {
    std::u16string_view extension;
    gdFileTypeCode code;
};

constexpr FileKind gdFileKindTable[] = {
    {u".gexv64", 1}, {u".trm", 3},   {u".w", 4},   {u".g", 5},   {u".gdt", 6},
    {u".gnx", 7},    {u".gnapp", 8}, {u".trc", 9}, {u".trx", 3},
};

// The dot takes part in the comparison and case does not: ".G" gives 5, "g" gives 0. The 0 stands
// for an extension that is not in the table.
gdFileTypeCode KindOfExtension(std::u16string_view extension) {
    for (FileKind const& kind : gdFileKindTable) {
        if (EqualIgnoringCase(extension, kind.extension)) return kind.code;
    }
    return 0;
}

/// Fills a caller's buffer, with the empty text when `path` does not fit; answers whether it holds
/// a path.
template <class Char>
bool CopyPath(std::basic_string_view<Char> path, Char* out) {
    // A path of exactly the capacity is dropped too, as the terminator needs a place. It is
    // emptied rather than cut, since a shortened path could name another file.
    if (path.size() >= gdFileNameCapacity) path = {};
    *std::ranges::copy(path, out).out = Char();
    return !path.empty();
}

/// Searches without loading a library or leaving a trace in the caches.
char16_t const* FindFilePath(Gdispatcher& dispatcher, char16_t const* name,
                             bool ignore_dynamic_methods) {
    if (!dispatcher.is_PartialPath(name)) return nullptr;
    CachingOffScope const caching_off(dispatcher);
    return gdFind(name, nullptr, ignore_dynamic_methods);
}

bool FindFile(char16_t const* name, char16_t* out, bool ignore_dynamic_methods) {
    // A null path, for a refused name as for a search without a result, becomes the empty text,
    // which CopyPath reports as false.
    char16_t const* path = gdAskCurrentDispatcher(FindFilePath, name, ignore_dynamic_methods);
    return CopyPath<char16_t>(path ? path : u"", out);
}

/// Runs a query that fills a buffer and puts the buffer's text into `out`. A name that is too long
/// and any error give the query's "no".
template <class Query>
auto QueryIntoString(std::u16string const& name, std::u16string& out, Query const& query) {
    // Zeroed, so that a query that returns without writing leaves an empty text to read.
    std::array<char16_t, gdFileNameCapacity> buffer{};
    using Answer = decltype(query(buffer.data()));
    if (name.size() > kMaxUserPathLength) return Answer();
    try {
        Answer const answer = query(buffer.data());
        // Assigned only after the query has read its name, so `name` and `out` may be the same
        // string. After an exception `out` keeps its old text.
        out = buffer.data();
        return answer;
    } catch (...) {
        return Answer();
    }
}

// The match must begin at a folder boundary: "/x/ab" ends with the folders "ab" but not with "b".
// Folders that start with a separator match just a whole path, so "/ab" does not match "/x/ab".
bool EndsWithFolders(std::u16string_view path, std::u16string_view folders) {
    if (!path.ends_with(folders)) return false;
    path.remove_suffix(folders.size());
    return path.empty() || path.back() == tq::filesystem::upath_constant::PATHNAME_SEPARATOR;
}

}  // namespace

gdFileTypeCode gdIsGantroFile(char16_t const* name, char16_t* full_path,
                              bool ignore_dynamic_methods) {
    if (!full_path || !FindFile(name, full_path, ignore_dynamic_methods)) return 0;
    char16_t const* extension = Gdispatcher::getDispatcher()->get_extension(full_path);
    // The kind comes from the file that was found, as `name` may lack an extension. For a found
    // file of an unlisted kind the answer is 0, yet `full_path` holds its path.
    return extension ? KindOfExtension(extension) : 0;
}

gdFileTypeCode gdIsGantroFile(std::u16string const& name, std::u16string& full_path,
                              bool ignore_dynamic_methods) {
    return QueryIntoString(name, full_path, [&](char16_t* buffer) {
        return gdIsGantroFile(name.c_str(), buffer, ignore_dynamic_methods);
    });
}

bool gdFindFirstFileNameMaybeIgnoringDynamicMethods(char16_t const* name, bool exact_name,
                                                    char16_t* out, bool ignore_dynamic_methods) {
    std::u16string text = name ? name : u"";
    if (!out || text.size() > kMaxUserPathLength) return false;
    if (!exact_name) {
        std::u16string const native_path = fs::make_native_form(text);
        fs::PathnameElements const parts = fs::extract_pathname_elements(native_path);
        // A name without a stem or an extension gets a closing dot: "a/foo" is searched as
        // "a/foo.", while "a/foo.g" stays as it is.
        if (parts.extension.empty() || parts.stem.empty()) text += u'.';
    }
    return FindFile(text.c_str(), out, ignore_dynamic_methods);
}

bool gdFindFirstFileNameMaybeIgnoringDynamicMethods(std::u16string const& name, bool exact_name,
                                                    std::u16string& out,
                                                    bool ignore_dynamic_methods) {
    return QueryIntoString(name, out, [&](char16_t* buffer) {
        return gdFindFirstFileNameMaybeIgnoringDynamicMethods(name.c_str(), exact_name, buffer,
                                                              ignore_dynamic_methods);
    });
}

bool gdFindFirstFileName(char16_t const* name, bool exact_name, char16_t* out) {
    return gdFindFirstFileNameMaybeIgnoringDynamicMethods(name, exact_name, out, false);
}

bool gdFindFirstFileName(std::u16string const& name, bool exact_name, std::u16string& out) {
    return gdFindFirstFileNameMaybeIgnoringDynamicMethods(name, exact_name, out, false);
}

bool gdFindFirstFileName(char const* name, bool exact_name, char* out) {
    if (!out) return false;
    std::u16string path;
    // The answer can be ignored because `path` is empty when nothing is found. CopyPath measures
    // again after the conversion, since the narrow text can be longer than the UTF-16 one.
    gdFindFirstFileName(tq::i18n::to_ustring(name ? name : ""), exact_name, path);
    return CopyPath<char>(tq::i18n::to_string(path), out);
}

bool gdIsDirOnPath(std::u16string const& dir, std::u16string& full_text) {
    if (dir.size() > kMaxUserPathLength) return false;
    // `full_text` is written on a match alone, so it keeps its old text when no entry ends with
    // `dir`.
    auto const matches = [&](PathEntryPtr const& entry) {
        std::u16string text = Brennvik::PathManagement::GetStringFromIRI(entry->GetLocation());
        if (!EndsWithFolders(text, dir)) return false;
        full_text = std::move(text);
        return true;
    };
    return gdAskCurrentDispatcher([&matches](Gdispatcher const& dispatcher) {
        return dispatcher.GetCurrentPath()->ForEachEntry(kPlainFolders, matches);
    });
}

PathEntryPtr gdGetFunctionDirHandle(Gfh_GANTRO_fn const* function) {
    if (!function || !function->get_LoadModule()->is_file()) return nullptr;
    return gdAskCurrentDispatcher([function](Gdispatcher const& dispatcher) {
        return Brennvik::Dispatcher::GetPathEntryFromPath(*function->get_LoadModule(),
                                                          *dispatcher.GetCurrentPath());
    });
}
