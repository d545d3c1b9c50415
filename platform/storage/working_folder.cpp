#include <cerrno>
#include <filesystem>

#include "platform/context/context.hpp"
#include "platform/storage/disk_internal.hpp"
#include "platform/storage/working_folder_internal.hpp"

namespace Brennvik::current_working_folder {
namespace {

namespace vfs = velmar::storage::vfs;
using PathManagement::GetIRIFromString;
using vfs::AbsoluteIRI;

bool IsAbsolute(std::u16string_view text) {
    return text.starts_with(u'/') || vfs::hasIRIPrefix(text);
}

/// The root stands in for a folder that has been deleted or whose path is not UTF-8.
AbsoluteIRI FolderOfProcess() {
    std::error_code error;
    auto const text = vfs::fromNativeName(std::filesystem::current_path(error).native());
    return GetIRIFromString(text && !error ? *text : u"/");
}

class WorkingFolder final : public ICurrentWorkingFolder {
public:
    AbsoluteIRI GetLocation() const override { return location_; }

    void SetLocation(AbsoluteIRI const& folder) override {
        AbsoluteIRI resolved = vfs::resolveLinks(folder);
        auto const stamp = vfs::Stamp::take(vfs::toNativePath(resolved));
        if (!stamp || !stamp->isFolder()) vfs::raiseSystemError(ENOTDIR);
        location_ = std::move(resolved);
    }

    AbsoluteIRI absolutize(std::u16string_view text) const override {
        if (text.empty()) throw FailedToAbsolutizeException("the empty text names no location");
        try {
            return vfs::CanonicalAbsoluteIRI(IsAbsolute(text) ? GetIRIFromString(text)
                                                              : AbsoluteIRI(location_, text));
        } catch (vfs::InvalidIRIException const& error) {
            throw FailedToAbsolutizeException(error.what());
        }
    }

private:
    AbsoluteIRI location_ = FolderOfProcess();
};

}  // namespace

ICurrentWorkingFolder& GetCurrentWorkingFolder() {
    return velmar::jvr::ServiceSlot<WorkingFolder>::get();
}

AbsoluteIRI Locate(std::u16string_view text) {
    return IsAbsolute(text) ? GetIRIFromString(text)
                            : AbsoluteIRI(GetCurrentWorkingFolder().GetLocation(), text);
}

}  // namespace Brennvik::current_working_folder
