/*
 * Groups the class and package folders of a search path by the dotted name read from each folder's
 * location. by_name walks the entries of one kind with the matching name reader, and the
 * constructor runs it once for each kind.
 */
#include "host/special_folders.hpp"

#include "g_dispatcher2/path_names.hpp"
#include "platform/text/convert.hpp"

namespace host {
namespace {

using namespace Brennvik::PathManagement;
namespace names = Brennvik::Dispatcher::Utilities;

using NameReader = char* (*)(char const*, char*, unsigned long);

std::string spelled_name(std::u16string_view folder, NameReader read) {
    std::string const path = tq::i18n::ustring_to_utf8(folder);
    // Sized for the whole path and its terminator. It starts as zeros, so a reader that writes
    // nothing leaves an empty name.
    std::vector<char> name(path.size() + 1);
    read(path.c_str(), name.data(), name.size());
    return name.data();
}

SpecialFolders::ByName by_name(IPath const& path, PathEntryType kind, NameReader read) {
    SpecialFolders::ByName folders;
    path.ForEachEntry({&kind, 1}, [&](PathEntryPtr const& entry) {
        std::string name = spelled_name(entry->GetLocation().getPath(), read);
        // Folders that spell no name are left out. Appending keeps those of one name in the order
        // of the walk.
        if (!name.empty()) folders[std::move(name)].push_back(entry);
        return false;
    });
    return folders;
}

}  // namespace

SpecialFolders::SpecialFolders(IPath const& path)
    : classes(by_name(path, PathEntryType::ClassFolder, names::GetClassNameFromPath)),
      packages(by_name(path, PathEntryType::PackageFolder, names::GetPackageNameFromPath)) {}

std::string class_name_of(std::u16string_view folder) {
    return spelled_name(folder, names::GetClassNameFromPath);
}

}  // namespace host
