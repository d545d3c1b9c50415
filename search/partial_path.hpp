// Names with folder parts, such as "a/f.g", "@Shape/area" or "./private/f".
#pragma once

#include <boost/container/small_vector.hpp>
#include <cstddef>
#include <string>
#include <string_view>

class Gdispatcher;

/// The most units that a user's text may have before any ">".
inline constexpr std::size_t kMaxUserPathLength = 4352;
/// The size of a folder-text buffer, terminator included.
inline constexpr std::size_t kFolderTextCapacity = 4097;

/// Whether the text can name a function's file; it asks no dispatcher. For a text that begins with
/// "%" the two optional outputs are left untouched.
bool gdIsPartialPath(char16_t const* name, char16_t const** extension = nullptr,
                     char16_t const** last_slash = nullptr);

/// Analyses a name, and answers the position of its extension in `name`, or null.
///
/// `folder` receives the normalised folder part and `class_folder` the same with "@" before its
/// last name; both hold kFolderTextCapacity units, or both are null. `resolve` lets "." and ".."
/// be resolved.
char16_t const* gdGetPathnameAspects(Gdispatcher* dispatcher, char16_t const* name, int& funcidx,
                                     int& typeidx, bool& is_public, bool& is_constructor,
                                     bool& is_first, bool& is_private, char16_t* folder,
                                     char16_t* class_folder, bool resolve);

/// A folder text that begins with a separator. One that begins with "./" or "../" gets the working
/// folder in front instead, but only with `resolve`, which also removes the dot segments. A text
/// that would not fit `capacity` with its terminator stays as it is.
std::u16string gdNormalizedPathname(std::u16string_view text, std::size_t capacity, bool resolve);
/// The same, in place.
void gdNormalizePathname(char16_t* text, std::size_t capacity, bool resolve);

bool gdIsPrivateFolderPath(std::u16string const& folder);

/// The class that the folders spell; empty when they spell none, or one that is too long.
std::string gdClassNameOfFolder(std::u16string_view folder);

/// Whether the text begins with a separator, or is an IRI and the current dispatcher takes those.
bool gdIsAbsoluteLocation(std::u16string_view text);

inline std::u16string getDottedExtension(std::u16string const& extension) {
    return extension.starts_with(u'.') ? extension : u'.' + extension;
}

namespace Brennvik::PathManagement {
/// The non-empty parts between separators.
boost::container::small_vector<std::u16string, 4> SplitPartialPathname(std::u16string const& text);
}  // namespace Brennvik::PathManagement
