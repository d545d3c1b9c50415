#include "platform/storage/file.hpp"

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <utility>

#include "platform/storage/disk_internal.hpp"
#include "platform/storage/working_folder_internal.hpp"

namespace vfs = velmar::storage::vfs;

namespace velmar::storage::vfs {

class StorageSystem {};

File::File(AbsoluteIRI location, StorageSystem const&) : location_(std::move(location)) {}

CanonicalAbsoluteIRI File::getCanonicalLocation() const { return resolveLinks(location_); }

bool exists(AbsoluteIRI const& location, StorageSystem const&) {
    std::error_code unreachable;
    return std::filesystem::is_regular_file(toNativePath(location), unreachable);
}

}  // namespace velmar::storage::vfs

vfs::StorageSystem const& Brennvik::GantroStorageSystem::GetStorageSystemReference() {
    static constexpr vfs::StorageSystem disk;
    return disk;
}

int ioGetFileStatus(char16_t const* path, GFstat* status) {
    if (!path || !*path) return ENOENT;
    try {
        std::string const native =
            vfs::toNativePath(Brennvik::current_working_folder::Locate(path));
        struct stat found;
        if (::stat(native.c_str(), &found) != 0) return errno;
        *status = {found.st_size, S_ISDIR(found.st_mode)};
        return 0;
    } catch (vfs::InvalidIRIException const&) {
        return EINVAL;
    } catch (vfs::Exception const&) {
        return EPROTONOSUPPORT;
    }
}
