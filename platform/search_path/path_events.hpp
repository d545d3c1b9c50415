// What the path manager publishes. The lists hold entries of every kind, and in a refresh also
// private folders that are not on the path.
#pragma once

#include <utility>

#include "platform/events/event_manager.hpp"
#include "platform/search_path/path_entry.hpp"

namespace Brennvik::PathManagement {

/// Sent while the old path is still current; a PathHasBeenChangedEvent always follows.
class PathWillBeChangedEvent : public velmar::msg_svc::eventmgr::Event<PathWillBeChangedEvent> {
public:
    explicit PathWillBeChangedEvent(PathEntries removed) : removed_(std::move(removed)) {}
    PathEntries const& GetWillBeRemovedEntries() const { return removed_; }

private:
    PathEntries removed_;
};

class PathHasBeenChangedEvent : public velmar::msg_svc::eventmgr::Event<PathHasBeenChangedEvent> {
public:
    PathHasBeenChangedEvent(PathEntries added, PathEntries reordered)
        : added_(std::move(added)), reordered_(std::move(reordered)) {}
    PathEntries const& GetAddedEntries() const { return added_; }
    /// The entries that stayed and changed their order relative to another that stayed.
    PathEntries const& GetReorderedEntries() const { return reordered_; }

private:
    PathEntries added_;
    PathEntries reordered_;
};

class PathHasBeenRefreshedEvent
    : public velmar::msg_svc::eventmgr::Event<PathHasBeenRefreshedEvent> {
public:
    explicit PathHasBeenRefreshedEvent(PathEntries changed) : changed_(std::move(changed)) {}
    /// The entries whose listing changed or that were marked out of date.
    PathEntries const& GetEntriesAfterRefresh() const { return changed_; }

private:
    PathEntries changed_;
};

/// Another component, or none, now claims the working folder.
struct CurrentFolderComponentHasBeenChangedEvent
    : velmar::msg_svc::eventmgr::Event<CurrentFolderComponentHasBeenChangedEvent> {};

}  // namespace Brennvik::PathManagement
