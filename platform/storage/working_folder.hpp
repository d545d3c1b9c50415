#pragma once

#include <stdexcept>
#include <string_view>

#include "platform/storage/iri.hpp"

namespace Brennvik::current_working_folder {

class BVG_EXPORT FailedToAbsolutizeException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The working folder of one context. It starts as the process's, which it never changes.
/// If that is deleted or its path is not UTF-8, the location is the root and no relative text can
/// be made absolute.
class BVG_EXPORT ICurrentWorkingFolder {
public:
    virtual ~ICurrentWorkingFolder() = default;
    virtual velmar::storage::vfs::AbsoluteIRI GetLocation() const = 0;
    /// Resolves links; raises vfs::Exception when there is no such folder.
    virtual void SetLocation(velmar::storage::vfs::AbsoluteIRI const& folder) = 0;
    /// Without "." and ".." components. An empty or ill-formed text raises
    /// FailedToAbsolutizeException.
    virtual velmar::storage::vfs::AbsoluteIRI absolutize(std::u16string_view text) const = 0;
};

BVG_EXPORT ICurrentWorkingFolder& GetCurrentWorkingFolder();

}  // namespace Brennvik::current_working_folder
