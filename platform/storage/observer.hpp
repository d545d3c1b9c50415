// Noticing that files and folders changed.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/errors/message_id.hpp"
#include "platform/events/event_manager.hpp"
#include "platform/storage/file.hpp"

class BVG_EXPORT IFileFolderObserver {
public:
    virtual ~IFileFolderObserver() = default;
    /// Whether the file was edited, replaced, deleted or created since the observer was made.
    virtual bool HasChanged() const = 0;
};

/// Always answers an observer; a file that cannot be observed gives a warning, and always counts as
/// changed.
class BVG_EXPORT IFileFolderObserverFactory {
public:
    virtual ~IFileFolderObserverFactory() = default;
    virtual std::unique_ptr<IFileFolderObserver> CreateObserver(
        velmar::storage::vfs::File const& file, velmar::core::except::Notification& warnings) = 0;
    virtual std::unique_ptr<IFileFolderObserver> CreateObserver(
        std::u16string_view path, velmar::core::except::Notification& warnings) = 0;
};

namespace Brennvik::GantroStorageSystem {

/// The active context's factory.
BVG_EXPORT IFileFolderObserverFactory& GetFileFolderObserverFactory();
/// Replaces it with one that is borrowed; null restores the platform's own.
BVG_EXPORT void SetFileFolderObserverFactory(IFileFolderObserverFactory* factory);

}  // namespace Brennvik::GantroStorageSystem

namespace storage::filefolderobserver {

/// Says that a folder is out of date, so that the next refresh of the path reports it.
struct FileFolderChangedEvent : velmar::msg_svc::eventmgr::Event<FileFolderChangedEvent> {
    enum Inclusion { FrozenInclusion = 0 };

    FileFolderChangedEvent(std::u16string iri_text, Inclusion inclusion)
        : iri_text(std::move(iri_text)), inclusion(inclusion) {}

    std::u16string iri_text;
    Inclusion inclusion;
};

}  // namespace storage::filefolderobserver
