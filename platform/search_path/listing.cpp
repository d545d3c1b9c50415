#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "platform/filesystem/pathname.hpp"
#include "platform/search_path/listing_internal.hpp"

namespace Brennvik::PathManagement {
namespace {

namespace fs = std::filesystem;
namespace vfs = velmar::storage::vfs;

bool Brings(PathEntryType parent, PathEntryType child) {
    switch (parent) {
        case PathEntryType::Folder:
        case PathEntryType::PackageFolder:
            return child != PathEntryType::Folder;
        case PathEntryType::ClassFolder:
            return child == PathEntryType::ClassFolder || child == PathEntryType::PrivateFolder;
        default:
            return false;
    }
}

/// Whether a link leads to a folder on its own path. Every endless descent holds such a link.
bool ClosesLoop(fs::path const& link) {
    std::error_code unreachable;
    for (fs::path above = link; above.has_relative_path();) {
        above = above.parent_path();
        if (fs::equivalent(link, above, unreachable)) return true;
    }
    return false;
}

void AddItem(Listing& listing, PathEntryType folder_type, fs::directory_entry const& item) {
    auto name = vfs::fromNativeName(item.path().filename().native());
    if (!name) return;

    std::error_code unreachable;
    bool const is_link = item.is_symlink(unreachable);
    // What a link leads to can come and go without a trace in this folder's stamp.
    if (is_link) listing.proof.reset();

    if (item.is_regular_file(unreachable)) {
        auto const parts = tq::filesystem::detail::extract_pathname_elements(*name);
        if (parts.stem.empty()) return;
        listing.files.push_back({std::u16string(parts.stem), std::u16string(parts.extension)});
    } else if (Brings(folder_type, TypeOfFolder(*name)) && item.is_directory(unreachable) &&
               !(is_link && ClosesLoop(item.path()))) {
        listing.special_folders.push_back(std::move(*name));
    }
}

bool IsSpecialFolderAhead(std::u16string const& a, std::u16string const& b) {
    return TypeOfFolder(a) != TypeOfFolder(b) ? TypeOfFolder(a) > TypeOfFolder(b) : a < b;
}

}  // namespace

PathEntryType TypeOfFolder(std::u16string_view name) {
    if (name.starts_with(u'+')) return PathEntryType::PackageFolder;
    if (name.starts_with(u'@')) return PathEntryType::ClassFolder;
    if (name == Constants::PrivateFolderStr) return PathEntryType::PrivateFolder;
    return PathEntryType::Folder;
}

AbsoluteIRI SpellingOf(AbsoluteIRI const& folder) {
    AbsoluteIRI plain = folder;
    while (TypeOfFolder(plain.getName()) != PathEntryType::Folder) plain = plain.getParent();
    return AbsoluteIRI(vfs::resolveLinks(plain), folder.getPath().substr(plain.getPath().size()));
}

Listing ReadListing(AbsoluteIRI const& folder) {
    std::string const path = vfs::toNativePath(folder);
    PathEntryType const type = TypeOfFolder(folder.getName());

    // The stamp comes first, so that a change during the reading disproves the listing.
    Listing listing;
    if (auto const stamp = vfs::Stamp::take(path); stamp && stamp->isSettled()) {
        listing.proof = stamp;
    }
    std::error_code error;
    for (fs::directory_iterator item(path, error), end; !error && item != end;
         item.increment(error)) {
        AddItem(listing, type, *item);
    }
    if (error) vfs::raiseSystemError(error.value());

    std::sort(listing.files.begin(), listing.files.end());
    std::sort(listing.special_folders.begin(), listing.special_folders.end(), IsSpecialFolderAhead);
    return listing;
}

bool IsProvenCurrent(Listing const& listing, AbsoluteIRI const& folder) {
    if (!listing.proof) return false;
    try {
        auto const now = vfs::Stamp::take(vfs::toNativePath(folder));
        return now && now->isSameVersionAs(*listing.proof);
    } catch (vfs::Exception const&) {
        return false;
    }
}

}  // namespace Brennvik::PathManagement
