#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>

#include "platform/storage/disk_internal.hpp"
#include "platform/text/convert.hpp"

namespace velmar::storage::vfs {
namespace {

/// The tick of the coarsest file clock in use.
constexpr std::chrono::seconds kLongestTick{2};

}  // namespace

std::string toNativePath(AbsoluteIRI const& location) {
    if (!isLocal(location)) raiseSystemError(EPROTONOSUPPORT);
    return tq::i18n::ustring_to_utf8(location.getPath());
}

std::optional<std::u16string> fromNativeName(std::string_view name) {
    std::u16string text = tq::i18n::utf8_to_ustring(name);
    if (tq::i18n::ustring_to_utf8(text) != name) return std::nullopt;
    return text;
}

void raiseSystemError(int error) { throw Exception(std::generic_category().message(error)); }

CanonicalAbsoluteIRI resolveLinks(AbsoluteIRI const& location) {
    std::error_code error;
    std::filesystem::path const path = std::filesystem::canonical(toNativePath(location), error);
    if (error) raiseSystemError(error.value());
    auto const text = fromNativeName(path.native());
    if (!text) raiseSystemError(EILSEQ);
    return CanonicalAbsoluteIRI(Brennvik::PathManagement::GetIRIFromString(*text));
}

std::optional<Stamp> Stamp::take(std::string const& native_path) {
    using std::chrono::seconds;
    auto const now = std::chrono::floor<seconds>(std::chrono::system_clock::now());
    struct stat status;
    if (::stat(native_path.c_str(), &status) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
        raiseSystemError(errno);
    }
    Version const version{status.st_dev,
                          status.st_ino,
                          status.st_mode,
                          status.st_size,
                          seconds(status.st_mtim.tv_sec),
                          status.st_mtim.tv_nsec,
                          seconds(status.st_ctim.tv_sec),
                          status.st_ctim.tv_nsec};
    return Stamp(version, std::max(version.modified, version.changed) <
                              now.time_since_epoch() - kLongestTick);
}

bool Stamp::isFile() const { return S_ISREG(version_.mode); }

bool Stamp::isFolder() const { return S_ISDIR(version_.mode); }

}  // namespace velmar::storage::vfs
