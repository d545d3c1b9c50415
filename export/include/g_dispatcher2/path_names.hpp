// What a folder's path says about packages and classes, and where the folder stands on the path.
#pragma once

#include <string>

#include "platform/search_path/path.hpp"

class Gdispatcher;
class Glm_GANTRO_fn;

namespace Brennvik::Dispatcher {
namespace Utilities {

/// The first `sentinel` that begins a folder name, or null.
BVG_EXPORT char16_t const* FindSentinelDirectory(char16_t const* path, char16_t sentinel);
BVG_EXPORT bool PathNameContainsADirectoryWithSentinel(std::u16string const& path,
                                                       char16_t sentinel);

/// "+a/+b" spells the package "a.b", and "+a/@C" the class "a.C". Each answers `out`, or null, with
/// `out` empty, when there is no such name or it does not fit with its terminator.
BVG_EXPORT char* GetPackageNameFromPath(char const* path, char* out, unsigned long capacity);
BVG_EXPORT char* GetClassNameFromPath(char const* path, char* out, unsigned long capacity);
BVG_EXPORT char16_t* GetPackageNameFromPath(velmar::storage::vfs::AbsoluteIRI const& folder,
                                            char16_t* out, unsigned long capacity);
BVG_EXPORT char16_t* GetClassNameFromPath(velmar::storage::vfs::AbsoluteIRI const& folder,
                                          char16_t* out, unsigned long capacity);

}  // namespace Utilities

/// The current path's entry of a folder; else, with `create`, the factory's; else empty.
BVG_EXPORT PathManagement::PathEntryPtr GetPathEntryForFolder(
    Gdispatcher* dispatcher, char16_t const* folder, PathManagement::IPathEntryFactory* factory,
    bool create);

/// The entry of a module's folder; empty when it has none or that is not on the path.
BVG_EXPORT PathManagement::PathEntryPtr GetPathEntryFromPath(Glm_GANTRO_fn const& module,
                                                             PathManagement::IPath const& path);

}  // namespace Brennvik::Dispatcher
