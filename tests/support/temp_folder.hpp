#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace test {

/// A new folder, with no symbolic link in its path, that is deleted with all it holds.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(TempFolder const&) = delete;
    TempFolder& operator=(TempFolder const&) = delete;

    /// The full path of something in the folder, or of the folder itself.
    std::string path(std::string_view relative = {}) const;
    std::u16string upath(std::string_view relative = {}) const;

    /// Both make the folders on the way.
    void write(std::string_view relative, std::string_view text = {}) const;
    void make_folder(std::string_view relative) const;
    /// Removes a file or a whole folder.
    void remove(std::string_view relative) const;

private:
    std::filesystem::path root_;
};

}  // namespace test
