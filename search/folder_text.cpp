// Normalising, splitting and matching the folder parts of names.
#include <algorithm>
#include <string_view>

#include "platform/filesystem/pathname.hpp"
#include "platform/storage/working_folder.hpp"
#include "platform/text/letter_case.hpp"
#include "search/Gpathctx.hpp"
#include "search/partial_path.hpp"

using Brennvik::PathManagement::Constants;
using tq::filesystem::upath_constant;

namespace {

constexpr auto npos = std::u16string_view::npos;

// The one separator serves native, generic and IRI texts.
constexpr char16_t kSeparator = u'/';
static_assert(upath_constant::PATHNAME_SEPARATOR == kSeparator &&
              upath_constant::GENERIC_PATHNAME_SEPARATOR == kSeparator);

// Both patterns include the separators on either side, so a name such as "..b" is not taken for a
// dot segment, and a ".." that ends the text stays.
constexpr std::u16string_view kSameFolder = u"/./";
constexpr std::u16string_view kParentFolder = u"/../";

std::u16string WorkingFolderWithSeparator() {
    std::u16string folder = Brennvik::PathManagement::GetStringFromIRI(
        Brennvik::current_working_folder::GetCurrentWorkingFolder().GetLocation());
    if (!folder.ends_with(kSeparator)) folder += kSeparator;
    return folder;
}

/// Each removal keeps the segment's last separator.
void RemoveDotSegments(std::u16string& text) {
    for (std::size_t at = 0; (at = text.find(kSameFolder, at)) != npos;) {
        // The search goes on from the same place, where the kept separator may start the next
        // segment: "/a/././b" becomes "/a/./b" and then "/a/b".
        text.erase(at, kSameFolder.size() - 1);
    }
    // Runs after the loop above, or in "/a/./../b" the "." would be removed as if it were the
    // parent's name. In "/a/b/../c" the match is at 4 and the name before it starts at 2, so five
    // characters go and "/a/c" is left. At the root there is no name to remove: "/../c" becomes
    // "/c".
    for (std::size_t at = 0; (at = text.find(kParentFolder, at)) != npos;) {
        std::size_t const end = at + kParentFolder.size() - 1;
        std::size_t const before_name = at == 0 ? npos : text.rfind(kSeparator, at - 1);
        at = before_name == npos ? 0 : before_name;
        text.erase(at, end - at);
    }
}

}  // namespace

bool gdIsAbsoluteLocation(std::u16string_view text) {
    if (text.starts_with(kSeparator)) return true;
    Gdispatcher const* const dispatcher = Gdispatcher::getDispatcher();
    // A text with an IRI prefix counts as absolute only while the current dispatcher has
    // `iri_paths` set.
    return dispatcher && dispatcher->iri_paths && velmar::storage::vfs::hasIRIPrefix(text);
}

// A text that starts with "./" or "../" gets the working folder in front if `resolve` is set and
// otherwise stays; another relative text gets a separator, so "a/b" becomes "/a/b".
std::u16string gdNormalizedPathname(std::u16string_view text, std::size_t capacity, bool resolve) {
    std::u16string normal;
    if (text.starts_with(u"./") || text.starts_with(u"../")) {
        if (resolve) normal = WorkingFolderWithSeparator();
    } else if (!gdIsAbsoluteLocation(text)) {
        normal = kSeparator;
    }
    normal += text;
    // The length is checked before dot segments are removed, so a text that is too long comes back
    // unchanged even if it would have shrunk enough.
    if (normal.size() >= capacity) return std::u16string(text);
    if (resolve) RemoveDotSegments(normal);
    return normal;
}

void gdNormalizePathname(char16_t* text, std::size_t capacity, bool resolve) {
    std::u16string const normal = gdNormalizedPathname(text, capacity, resolve);
    std::copy_n(normal.c_str(), normal.size() + 1, text);
}

bool gdIsPrivateFolderPath(std::u16string const& folder) {
    using namespace tq::filesystem::detail;
    return extract_filename(make_native_form(folder, true)) == Constants::PrivateFolderStr;
}

// Runs of separators count as one and give no empty parts: "/a//b/" yields "a" and "b".
boost::container::small_vector<std::u16string, 4> Brennvik::PathManagement::SplitPartialPathname(
    std::u16string const& text) {
    constexpr auto separators = Constants::PathnameSeparatorStr;
    boost::container::small_vector<std::u16string, 4> parts;
    for (std::size_t start = 0; (start = text.find_first_not_of(separators, start)) != npos;) {
        std::size_t const end = text.find_first_of(separators, start);
        parts.push_back(text.substr(start, end - start));
        start = end;
    }
    return parts;
}

char16_t const* Gpathctx::FindIgnoringCase(char16_t const* text, std::u16string& pattern) {
    pattern = tq::i18n::to_lower(pattern);
    std::size_t const at = tq::i18n::to_lower(text).find(pattern);
    // The offset found in the lowered copy is used in the original text, which relies on to_lower
    // keeping every character in its place. `pattern` stays lowered for the caller.
    return at == npos ? nullptr : text + at;
}

bool Gpathctx::MatchesPartialPath(char16_t const* candidate, char16_t const* folder,
                                  std::size_t folder_length, char16_t const* class_folder,
                                  std::size_t class_folder_length) {
    std::u16string path = candidate;
    std::size_t const separator = path.rfind(kSeparator);
    if (separator == npos) return false;

    // The last separator belongs to the folder part, so "/x/a/f.g" has its folder end at 5.
    std::size_t folder_end = separator + 1;
    if (path.find(kSameFolder) != npos || path.find(kParentFolder) != npos) {
        path = gdNormalizedPathname(path.substr(0, folder_end), kFolderTextCapacity, true);
        folder_end = path.size();
    }

    auto const ends_with = [&](char16_t const* text, std::size_t length) {
        // An empty pattern would be found in any path, so an empty folder must match nothing.
        if (length == 0 || length > folder_end) return false;
        std::u16string pattern(text, length);
        // No separator follows the folder part, so a pattern that ends in one can be found only
        // where it closes that part.
        return FindIgnoringCase(path.c_str() + folder_end - length, pattern) != nullptr;
    };
    return ends_with(folder, folder_length) || ends_with(class_folder, class_folder_length);
}
