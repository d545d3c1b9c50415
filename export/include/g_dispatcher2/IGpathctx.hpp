// How changes of the search path reach the dispatcher.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/export.hpp"

class Gdispatcher;

namespace Brennvik::PathManagement {
class IPathEntry;
}
namespace velmar::storage::vfs {
class AbsoluteIRI;
}

/// Is told, step by step, how the path changes.
class BVG_EXPORT IPathNotificationClient {
public:
    /// Any other value acts like ExtensionRegistryChanged.
    enum InvalidateReason : int {
        ExtensionRegistryChanged = 0,
        OpaqueLoadModulesCleared = 2,
        PathChangeBegin = 3,
        PathChangeEnd = 4,
        PathChangeBeginKeepBuiltinFolders = 5,
        PathChangeEndNoBuiltinRecheck = 6,
        EntryRefreshed = 7,
        EntryRemoved = 8,
        EntryAdded = 9,
    };

    virtual ~IPathNotificationClient() = default;
    virtual void PathEventAdded(InvalidateReason reason) = 0;
    virtual void PathEventAdded(InvalidateReason reason,
                                Brennvik::PathManagement::IPathEntry const& entry) = 0;
    /// Comes just before the entry's EntryAdded.
    virtual void PrivateDirectoryAdded(Brennvik::PathManagement::IPathEntry const& entry) = 0;
};

/// A dispatcher's listener on the search path. The dispatcher owns it.
class BVG_EXPORT IGpathctx {
public:
    virtual ~IGpathctx() = default;
    /// Moves with every path event: a search that sees it move starts again.
    virtual std::uint32_t get_change_count() const = 0;
    /// Empty when the folder is not on the dispatcher's current path.
    virtual std::shared_ptr<Brennvik::PathManagement::IPathEntry const> GetPathEntryForDirIRI(
        velmar::storage::vfs::AbsoluteIRI const& folder, Gdispatcher const& dispatcher) const = 0;
};
