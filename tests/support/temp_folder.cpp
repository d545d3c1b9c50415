/*
 * Makes a uniquely named folder under the system's temporary one, resolves every relative name
 * against it, and deletes the tree at the end.
 */
#include "tests/support/temp_folder.hpp"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <system_error>

namespace test {

namespace fs = std::filesystem;

TempFolder::TempFolder() {
    // Links are resolved before the name is made; mkdtemp then fills in the X's in place.
    std::string name = fs::canonical(fs::temp_directory_path()) / "bvg-XXXXXX";
    if (!mkdtemp(name.data())) throw std::system_error(errno, std::generic_category(), name);
    root_ = name;
}

TempFolder::~TempFolder() {
    // The overload with an error code keeps a failed deletion from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

std::string TempFolder::path(std::string_view relative) const {
    return relative.empty() ? root_ : root_ / relative;
}

std::u16string TempFolder::upath(std::string_view relative) const {
    return fs::path(path(relative)).u16string();
}

void TempFolder::write(std::string_view relative, std::string_view text) const {
    fs::path const file = root_ / relative;
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    // Throws at once if the file did not open.
    out.exceptions(std::ios::failbit | std::ios::badbit);
    out << text << std::flush;
}

void TempFolder::make_folder(std::string_view relative) const {
    fs::create_directories(root_ / relative);
}

void TempFolder::remove(std::string_view relative) const { fs::remove_all(root_ / relative); }

}  // namespace test
