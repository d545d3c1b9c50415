// How changes of the search path reach the dispatcher.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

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

    /// One step of a path event.
    struct Notice {
        void SendTo(IPathNotificationClient& client) const {
            if (!entry) return client.PathEventAdded(reason);
            if (is_new_private_folder) client.PrivateDirectoryAdded(*entry);
            client.PathEventAdded(reason, *entry);
        }

        InvalidateReason reason;
        Brennvik::PathManagement::IPathEntry const* entry = nullptr;
        bool is_new_private_folder = false;
    };

    virtual ~IPathNotificationClient() = default;
    virtual void PathEventAdded(InvalidateReason reason) = 0;
    virtual void PathEventAdded(InvalidateReason reason,
                                Brennvik::PathManagement::IPathEntry const& entry) = 0;
    /// Comes just before the entry's EntryAdded.
    virtual void PrivateDirectoryAdded(Brennvik::PathManagement::IPathEntry const& entry) = 0;
    /// The first of these notices raised an error, which ends the event; the path changes anyway.
    virtual void PathEventFailed(std::span<Notice const> /*unsent*/) noexcept {}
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
