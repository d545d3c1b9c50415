// Between locations and the file system of this machine.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

#include "platform/storage/iri.hpp"

namespace velmar::storage::vfs {

inline constexpr std::u16string_view kLocalRoot = u"file:///";

inline bool isLocal(AbsoluteIRI const& location) {
    return location.toString().starts_with(kLocalRoot);
}

/// The names between the separators, as views into `path`; none is empty.
std::vector<std::u16string_view> splitComponents(std::u16string_view path);

/// Raises Exception for a location that is not local.
std::string toNativePath(AbsoluteIRI const& location);
/// Nothing for a name or path that is not UTF-8.
std::optional<std::u16string> fromNativeName(std::string_view name);

/// Raises Exception with the system's text for an error number.
[[noreturn]] void raiseSystemError(int error);

/// Raises Exception when nothing is there.
CanonicalAbsoluteIRI resolveLinks(AbsoluteIRI const& location);

/// What the file system records about one version of a file or folder.
class Stamp {
public:
    /// Follows links. Nothing when no file is there; any other failure raises Exception.
    static std::optional<Stamp> take(std::string const& native_path);

    bool isFile() const;
    bool isFolder() const;
    bool isSameVersionAs(Stamp const& other) const { return version_ == other.version_; }
    /// Whether the file clock had moved on when this was taken, so that every later change gives
    /// another stamp. Until then, an equal stamp does not prove that nothing changed.
    bool isSettled() const { return settled_; }

private:
    struct Version {
        dev_t device;
        ino_t inode;
        mode_t mode;
        off_t size;
        std::chrono::seconds modified;
        long modified_nanoseconds;
        std::chrono::seconds changed;
        long changed_nanoseconds;

        bool operator==(Version const&) const = default;
    };

    Stamp(Version const& version, bool settled) : version_(version), settled_(settled) {}

    Version version_;
    bool settled_;
};

}  // namespace velmar::storage::vfs
