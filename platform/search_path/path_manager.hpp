// The owner of a context's search path.
#pragma once

#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/events/event_manager.hpp"
#include "platform/search_path/path.hpp"
#include "platform/storage/working_folder.hpp"

namespace Brennvik::GantroComponents {
class IComponentRegistry;
class ISearchableComponentFactory;
}  // namespace Brennvik::GantroComponents

namespace Brennvik::searchspace {
class SearchSpace;
}

namespace Brennvik::PathManagement {

/// The path cannot be set: it is fixed in standalone mode.
class BVG_EXPORT PathAlterationNotSupportedException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The path was set or refreshed from a handler of a path event.
class BVG_EXPORT RecursivePathChangeException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class BVG_EXPORT UnableToSaveToolboxCacheException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class BVG_EXPORT IMainSearchPathManager {
public:
    virtual ~IMainSearchPathManager() = default;

    /// The path as it was set, and the path that is searched; here they are the same.
    virtual PathPtr GetMainPath() const = 0;
    virtual PathPtr GetCurrentPath() const = 0;

    /// Publishes exactly what was removed, added and reordered. The folders are listed anew, so one
    /// that stays and whose listing changed is then published as refreshed.
    virtual void SetPath(std::span<AbsoluteIRI const> folders,
                         velmar::core::except::Notification& warnings) = 0;
    /// As SetPath, but a folder of `previous` that cannot be reached now keeps its place.
    virtual void SetPathWithInaccessible(std::span<AbsoluteIRI const> folders,
                                         velmar::core::except::Notification& warnings,
                                         PathPtr const& previous) = 0;

    /// Brings every listing up to date. Special folders that came or went are published as a change
    /// of the path, folders whose listing changed as refreshed. With `complete`, no time stamp is
    /// trusted and every folder is read again. A plain folder that has gone keeps its place, empty,
    /// with a warning. Entries that are not on the path are updated too; of these only the private
    /// folders are published, as added when they came and as refreshed when they changed or went.
    virtual void Refresh(bool complete) = 0;

    virtual searchspace::SearchSpace& GetSearchSpace() = 0;
};

/// A manager with an empty path.
BVG_EXPORT std::shared_ptr<IMainSearchPathManager> CreateMainSearchPathManager(
    boost::shared_ptr<velmar::msg_svc::eventmgr::EventMgr> events,
    std::shared_ptr<GantroComponents::IComponentRegistry> registry,
    std::shared_ptr<GantroComponents::ISearchableComponentFactory> components);

/// The active context's manager. Asking before one is set raises std::logic_error.
BVG_EXPORT void SetMainSearchPathManager(std::shared_ptr<IMainSearchPathManager> manager);
BVG_EXPORT IMainSearchPathManager& GetCurrentMainSearchPathManager();

struct BVG_EXPORT InaccessibleFolderFeature {
    /// The feature switch "InaccessibleFolders".
    static bool IsOn();
};

/// Splits at ":", except in the "://" of an IRI, and drops empty parts.
BVG_EXPORT std::vector<std::u16string> SplitGantroPath(std::u16string_view text);

/// A text that cannot be made absolute is left out with a warning.
BVG_EXPORT std::vector<AbsoluteIRI> ConvertUstringRangeToAbsoluteIRIs(
    std::span<std::u16string const> texts,
    current_working_folder::ICurrentWorkingFolder const& working_folder,
    velmar::core::except::Notification& warnings);

/// Marks the entries at and above `folder` out of date, so that the next refresh reports them.
BVG_EXPORT void NotifyUpstreamPathEntriesOfPossibleSpecialSubfolderChanges(
    AbsoluteIRI const& folder, velmar::msg_svc::eventmgr::EventMgr& events);

/// Writes the listings of the folders under the "toolbox" of `root`. A failure raises
/// UnableToSaveToolboxCacheException and leaves the old file whole.
BVG_EXPORT void WriteToolboxPathCache(AbsoluteIRI const& file, AbsoluteIRI const& root,
                                      IPathEntryFactory* entries);

}  // namespace Brennvik::PathManagement
