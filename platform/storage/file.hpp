// Files on disk.
#pragma once

#include <cstdint>

#include "platform/storage/iri.hpp"

namespace velmar::storage::vfs {

/// The local disk. It has no state; any thread may use it.
class StorageSystem;

class BVG_EXPORT File {
public:
    File(AbsoluteIRI location, StorageSystem const& storage);

    AbsoluteIRI const& getLocation() const { return location_; }
    /// With links resolved; raises Exception when the file does not exist.
    CanonicalAbsoluteIRI getCanonicalLocation() const;

private:
    AbsoluteIRI location_;
};

/// Whether a file, not a folder, is there. Raises Exception for a scheme that cannot be reached.
BVG_EXPORT bool exists(AbsoluteIRI const& location, StorageSystem const& storage);

}  // namespace velmar::storage::vfs

namespace Brennvik::GantroStorageSystem {
BVG_EXPORT velmar::storage::vfs::StorageSystem const& GetStorageSystemReference();
}

struct GFstat {
    std::int64_t size;
    std::int32_t is_folder;
};

/// 0 on success, else the error number.
BVG_EXPORT int ioGetFileStatus(char16_t const* path, GFstat* status);
