// The toolbox cache: a JSON object that gives each folder, relative to the root, its file names.
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/search_path/path_manager.hpp"
#include "platform/storage/disk_internal.hpp"
#include "platform/text/convert.hpp"

namespace Brennvik::PathManagement {
namespace {

namespace fs = std::filesystem;
namespace vfs = velmar::storage::vfs;

/// A new file beside `target`, which takes its place whole or is deleted.
class Replacement {
public:
    // mkostemp writes the real name over the X's in path_, so path_ must be declared, and thus
    // initialized, before descriptor_. Lying beside the target keeps the rename within one folder.
    explicit Replacement(std::string target)
        : target_(std::move(target)),
          path_(target_ + ".XXXXXX"),
          descriptor_(::mkostemp(path_.data(), O_CLOEXEC)) {
        if (descriptor_ < 0) vfs::raiseSystemError(errno);
    }
    ~Replacement() {
        ::close(descriptor_);
        if (!committed_) ::unlink(path_.c_str());
    }
    Replacement(Replacement const&) = delete;
    Replacement& operator=(Replacement const&) = delete;

    void Commit(std::string_view content) {
        while (!content.empty()) {
            ssize_t const written = ::write(descriptor_, content.data(), content.size());
            // An interrupted write is tried again; after a short one the loop goes on with the
            // rest.
            if (written < 0 && errno != EINTR) vfs::raiseSystemError(errno);
            if (written > 0) content.remove_prefix(written);
        }
        // mkostemp gives access to the owner alone, so the mode is widened first. The data are
        // synced before the rename, so that a crash does not leave the target's name on an
        // incomplete file. The first failing step ends the chain, and its errno is raised.
        committed_ = ::fchmod(descriptor_, kReadableByAll) == 0 && ::fsync(descriptor_) == 0 &&
                     ::rename(path_.c_str(), target_.c_str()) == 0;
        if (!committed_) vfs::raiseSystemError(errno);
    }

private:
    static constexpr mode_t kReadableByAll = 0644;

    std::string target_;
    std::string path_;
    int descriptor_;
    bool committed_ = false;
};

nlohmann::json ListToolboxFolders(AbsoluteIRI const& root, IPathEntryFactory& entries) {
    fs::path const root_path = vfs::toNativePath(root);
    auto folders = nlohmann::json::object();
    // Gives what is inside "toolbox", not that folder itself, and throws when it is missing. A
    // link to a folder is listed but not entered.
    for (auto const& item : fs::recursive_directory_iterator(root_path / "toolbox")) {
        std::error_code unreachable;
        if (!item.is_directory(unreachable)) continue;
        std::string const relative = item.path().lexically_relative(root_path);
        auto const name = vfs::fromNativeName(relative);
        if (!name) continue;

        auto& files = folders[relative] = nlohmann::json::array();
        // GetFileNames returns by value, so the loop does not depend on the temporary entry
        // pointer.
        for (FileName const& file : entries.CreateEntry(AbsoluteIRI(root, *name))->GetFileNames()) {
            files.push_back(tq::i18n::ustring_to_utf8(file.name + file.extension));
        }
    }
    return folders;
}

}  // namespace

void WriteToolboxPathCache(AbsoluteIRI const& file, AbsoluteIRI const& root,
                           IPathEntryFactory* entries) {
    try {
        fs::create_directories(vfs::toNativePath(file.getParent()));
        // The text is complete before the temporary file is made, so a folder that cannot be
        // listed leaves no such file.
        std::string const content = ListToolboxFolders(root, *entries).dump(1) + '\n';
        Replacement(vfs::toNativePath(file)).Commit(content);
    } catch (vfs::Exception const& error) {
        throw UnableToSaveToolboxCacheException(error.what());
    } catch (fs::filesystem_error const& error) {
        throw UnableToSaveToolboxCacheException(error.what());
    }
}

}  // namespace Brennvik::PathManagement
