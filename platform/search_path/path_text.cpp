// Folders as users write them.
#include <algorithm>

#include "platform/search_path/path_entry_internal.hpp"
#include "platform/search_path/path_manager.hpp"

namespace Brennvik::PathManagement {
namespace {

namespace vfs = velmar::storage::vfs;

// A class folder may be named without its "@": "Shape" and "@Shape" both match the folder
// "@Shape". A package folder needs its "+".
bool FolderNameMatches(std::u16string_view wanted, std::u16string_view actual,
                       FilenameMatchingPolicy policy) {
    return NamesMatch(wanted, actual, policy) ||
           (TypeOfFolder(actual) == PathEntryType::ClassFolder &&
            NamesMatch(wanted, actual.substr(1), policy));
}

/// `names` followed by `more`, whose dot components have been carried out.
std::vector<std::u16string_view> Follow(std::vector<std::u16string_view> names,
                                        std::span<std::u16string const> more) {
    for (std::u16string const& name : more) {
        if (name == u"..") {
            // With no name left to remove, ".." has no effect.
            if (!names.empty()) names.pop_back();
        } else if (name != u".") {
            names.push_back(name);
        }
    }
    return names;
}

}  // namespace

bool DoesPartialPathnameMatchPathEntryIRI(IPath const&,
                                          std::span<std::u16string const> folder_names,
                                          IPathEntry const& entry, FilenameMatchingPolicy policy) {
    if (folder_names.empty()) return true;
    auto const actual = vfs::splitComponents(entry.GetLocation().getPath());
    auto const matches = [policy](std::u16string_view wanted, std::u16string_view name) {
        return FolderNameMatches(wanted, name, policy);
    };

    // A leading dot component ties the names to the working folder, and the whole path must then
    // agree: from /w/a, ".." and "b" match /w/b but not /x/w/b.
    if (folder_names.front() == u"." || folder_names.front() == u"..") {
        AbsoluteIRI const start = current_working_folder::GetCurrentWorkingFolder().GetLocation();
        auto const wanted = Follow(vfs::splitComponents(start.getPath()), folder_names);
        return std::equal(wanted.begin(), wanted.end(), actual.begin(), actual.end(), matches);
    }
    auto const wanted = Follow({}, folder_names);
    // Here the names need only end the path: "b" and "c" match /a/b/c but not /a/b/c/d. The sizes
    // are compared first because this form of std::equal reads as many components of `actual` as
    // `wanted` has.
    return wanted.size() <= actual.size() &&
           std::equal(wanted.rbegin(), wanted.rend(), actual.rbegin(), matches);
}

std::vector<std::u16string> SplitGantroPath(std::u16string_view text) {
    std::vector<std::u16string> parts;
    while (!text.empty()) {
        std::size_t end = text.find(u':');
        if (vfs::hasIRIPrefix(text)) end = text.find(u':', end + 1);
        if (end != 0) parts.emplace_back(text.substr(0, end));
        // Without this, npos + 1 would wrap to 0, nothing would be removed and the loop would not
        // end.
        if (end == std::u16string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return parts;
}

std::vector<AbsoluteIRI> ConvertUstringRangeToAbsoluteIRIs(
    std::span<std::u16string const> texts,
    current_working_folder::ICurrentWorkingFolder const& working_folder,
    velmar::core::except::Notification& warnings) {
    std::vector<AbsoluteIRI> folders;
    for (std::u16string const& text : texts) {
        try {
            folders.push_back(working_folder.absolutize(text));
        } catch (current_working_folder::FailedToAbsolutizeException const&) {
            // The other texts are still converted, so the result can be shorter than `texts`.
            warnings.emplace_back(nomra_core::MsgID("GANTRO:gpath", "InvalidFolderName", {text}));
        }
    }
    return folders;
}

}  // namespace Brennvik::PathManagement
