// Locations. These are values: no operation here touches the disk.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/export.hpp"

namespace velmar::storage::vfs {

/// A failure of the storage system.
class BVG_EXPORT Exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class BVG_EXPORT InvalidIRIException : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

/// Whether the text begins with a scheme and "://".
BVG_EXPORT bool hasIRIPrefix(std::u16string_view text);

/// A scheme and an absolute path without doubled or trailing separators. Only locations of the
/// scheme "file" can be reached.
class BVG_EXPORT AbsoluteIRI {
public:
    /// From a text such as "file:///a/b"; raises InvalidIRIException.
    explicit AbsoluteIRI(std::u16string_view text);
    AbsoluteIRI(AbsoluteIRI const& parent, std::u16string_view relative);

    std::u16string const& toString() const { return text_; }
    /// A view into this object.
    std::u16string_view getPath() const { return std::u16string_view(text_).substr(path_start_); }
    /// The last component; empty for the root.
    std::u16string getName() const;
    /// The root is its own parent.
    AbsoluteIRI getParent() const;
    /// Whether `other` is this location or lies below it.
    bool isAncestorOf(AbsoluteIRI const& other) const;

    bool operator==(AbsoluteIRI const& other) const { return text_ == other.text_; }

protected:
    std::u16string text_;
    std::size_t path_start_ = 0;
};

/// A location without "." and ".." components. File::getCanonicalLocation also resolves links.
class BVG_EXPORT CanonicalAbsoluteIRI : public AbsoluteIRI {
public:
    explicit CanonicalAbsoluteIRI(AbsoluteIRI location);
    CanonicalAbsoluteIRI(AbsoluteIRI const& folder, std::u16string_view name);

    CanonicalAbsoluteIRI getParent() const;
};

}  // namespace velmar::storage::vfs

namespace Brennvik::PathManagement {

/// From an absolute path or an IRI text; anything else raises InvalidIRIException.
BVG_EXPORT velmar::storage::vfs::AbsoluteIRI GetIRIFromString(std::u16string_view text);
/// The plain path of a local location, else its IRI text.
BVG_EXPORT std::u16string GetStringFromIRI(velmar::storage::vfs::AbsoluteIRI const& location);

}  // namespace Brennvik::PathManagement
