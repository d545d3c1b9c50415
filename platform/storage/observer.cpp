#include "platform/storage/observer.hpp"

#include <array>
#include <boost/container_hash/hash.hpp>
#include <cerrno>
#include <cstdio>
#include <optional>

#include "platform/context/context.hpp"
#include "platform/storage/disk_internal.hpp"
#include "platform/storage/working_folder_internal.hpp"

namespace Brennvik::GantroStorageSystem {
namespace {

namespace vfs = velmar::storage::vfs;
using velmar::core::except::Notification;

constexpr std::size_t kReadBlockSize = 16384;

/// Raises vfs::Exception when the file cannot be read.
std::size_t HashContent(std::string const& native_path) {
    auto const close = [](std::FILE* file) { std::fclose(file); };
    std::unique_ptr<std::FILE, decltype(close)> const file(std::fopen(native_path.c_str(), "re"),
                                                           close);
    if (!file) vfs::raiseSystemError(errno);
    std::size_t hash = 0;
    std::array<char, kReadBlockSize> block;
    while (std::size_t const size = std::fread(block.data(), 1, block.size(), file.get())) {
        boost::hash_combine(hash, std::hash<std::string_view>()({block.data(), size}));
    }
    if (std::ferror(file.get())) vfs::raiseSystemError(errno);
    return hash;
}

/// Compares stamps, and the content as well for as long as the stamp cannot be trusted.
class FileObserver final : public IFileFolderObserver {
public:
    explicit FileObserver(vfs::AbsoluteIRI const& file)
        : path_(vfs::toNativePath(file)), stamp_(vfs::Stamp::take(path_)) {
        if (stamp_ && stamp_->isFile() && !stamp_->isSettled()) content_ = HashContent(path_);
    }

    bool HasChanged() const override {
        try {
            auto const now = vfs::Stamp::take(path_);
            if (!now || !stamp_) return now.has_value() != stamp_.has_value();
            if (!now->isSameVersionAs(*stamp_)) return true;
            if (content_ && HashContent(path_) != *content_) return true;
            if (now->isSettled()) content_.reset();
            return false;
        } catch (vfs::Exception const&) {
            return true;
        }
    }

private:
    std::string path_;
    std::optional<vfs::Stamp> stamp_;
    mutable std::optional<std::size_t> content_;
};

/// Of a file that cannot be observed. Loading it again is safer than running old code.
class AlwaysChanged final : public IFileFolderObserver {
public:
    bool HasChanged() const override { return true; }
};

std::unique_ptr<IFileFolderObserver> GiveUp(std::u16string_view file, std::exception const& reason,
                                            Notification& warnings) {
    warnings.emplace_back(
        nomra_core::MsgID("GANTRO:storage", "CannotObserveFile", {file, reason.what()}));
    return std::make_unique<AlwaysChanged>();
}

class ObserverFactory final : public IFileFolderObserverFactory {
public:
    std::unique_ptr<IFileFolderObserver> CreateObserver(vfs::File const& file,
                                                        Notification& warnings) override {
        try {
            return std::make_unique<FileObserver>(file.getLocation());
        } catch (vfs::Exception const& error) {
            return GiveUp(PathManagement::GetStringFromIRI(file.getLocation()), error, warnings);
        }
    }

    std::unique_ptr<IFileFolderObserver> CreateObserver(std::u16string_view path,
                                                        Notification& warnings) override {
        try {
            vfs::File const file(current_working_folder::Locate(path), GetStorageSystemReference());
            return CreateObserver(file, warnings);
        } catch (vfs::InvalidIRIException const& error) {
            return GiveUp(path, error, warnings);
        }
    }
};

struct Factories {
    ObserverFactory own;
    IFileFolderObserverFactory* replacement = nullptr;
};
using FactorySlot = velmar::jvr::ServiceSlot<Factories>;

}  // namespace

IFileFolderObserverFactory& GetFileFolderObserverFactory() {
    Factories& factories = FactorySlot::get();
    return factories.replacement ? *factories.replacement : factories.own;
}

void SetFileFolderObserverFactory(IFileFolderObserverFactory* factory) {
    FactorySlot::get().replacement = factory;
}

}  // namespace Brennvik::GantroStorageSystem
