#include <cerrno>
#include <filesystem>
#include <optional>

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

/// Nothing for a folder that has been deleted or whose path is not UTF-8.
std::optional<AbsoluteIRI> FolderOfProcess() {
    std::error_code error;
    auto const text = vfs::fromNativeName(std::filesystem::current_path(error).native());
    if (!text || error) return std::nullopt;
    return GetIRIFromString(*text);
}

class WorkingFolder final : public ICurrentWorkingFolder {
public:
    AbsoluteIRI GetLocation() const override {
        return location_ ? *location_ : GetIRIFromString(u"/");
    }

    void SetLocation(AbsoluteIRI const& folder) override {
        AbsoluteIRI resolved = vfs::resolveLinks(folder);
        auto const stamp = vfs::Stamp::take(vfs::toNativePath(resolved));
        if (!stamp || !stamp->isFolder()) vfs::raiseSystemError(ENOTDIR);
        location_ = std::move(resolved);
    }

    AbsoluteIRI absolutize(std::u16string_view text) const override {
        if (text.empty()) throw FailedToAbsolutizeException("the empty text names no location");
        try {
            return vfs::CanonicalAbsoluteIRI(locate(text));
        } catch (vfs::InvalidIRIException const& error) {
            throw FailedToAbsolutizeException(error.what());
        }
    }

    AbsoluteIRI locate(std::u16string_view text) const {
        if (IsAbsolute(text)) return GetIRIFromString(text);
        if (!location_) throw vfs::InvalidIRIException("the working folder has no name");
        return AbsoluteIRI(*location_, text);
    }

private:
    std::optional<AbsoluteIRI> location_ = FolderOfProcess();
};

}  // namespace

ICurrentWorkingFolder& GetCurrentWorkingFolder() {
    return velmar::jvr::ServiceSlot<WorkingFolder>::get();
}

AbsoluteIRI Locate(std::u16string_view text) {
    return velmar::jvr::ServiceSlot<WorkingFolder>::get().locate(text);
}

}  // namespace Brennvik::current_working_folder
