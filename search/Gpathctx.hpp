#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "g_dispatcher2/Gdispatcher.hpp"
#include "platform/names/memory.hpp"
#include "platform/search_path/path_events.hpp"

/// Turns the host's path events into calls of its client, counts them, and holds the dispatcher's
/// table of interned UTF-16 texts.
class Gpathctx final : public IGpathctx, public IPathNotificationClient {
public:
    using IPathEntry = Brennvik::PathManagement::IPathEntry;
    /// Hears that a call of the client raised an error, which ends the event; the path changes
    /// anyway. A receiver that calls `send_rest` gets that call again and then the remaining ones,
    /// whatever they raise. It does not throw.
    using FailureReceiver = std::function<void(std::function<void()> const& send_rest)>;

    /// Without a failure receiver, nobody hears of a failed event but the event manager.
    Gpathctx(IPathNotificationClient* client, Gdispatcher::EventMgrPtr event_manager,
             FailureReceiver on_failure = {});
    ~Gpathctx() override;

    std::uint32_t get_change_count() const override { return change_count_; }
    std::shared_ptr<IPathEntry const> GetPathEntryForDirIRI(
        velmar::storage::vfs::AbsoluteIRI const& folder,
        Gdispatcher const& dispatcher) const override;

    void PathEventAdded(InvalidateReason reason) override;
    void PathEventAdded(InvalidateReason reason, IPathEntry const& entry) override;
    void PrivateDirectoryAdded(IPathEntry const& entry) override;

    char16_t const* intern_entry_folder(IPathEntry const& entry);
    char const* name() const { return name_.get(); }
    dispatcher::ustring_namehash& unicode_names() { return unicode_names_; }

    /// Whether the candidate's folder ends with either folder text, ignoring letter case.
    static bool MatchesPartialPath(char16_t const* candidate, char16_t const* folder,
                                   std::size_t folder_length, char16_t const* class_folder,
                                   std::size_t class_folder_length);
    /// Lowers `pattern` in place; answers its first occurrence in `text`, or null.
    static char16_t const* FindIgnoringCase(char16_t const* text, std::u16string& pattern);

private:
    /// One step of a path event.
    struct Notice {
        InvalidateReason reason;
        IPathEntry const* entry = nullptr;
        bool is_new_private_folder = false;
    };

    void OnPathWillBeChanged(Brennvik::PathManagement::PathWillBeChangedEvent const& event);
    void OnPathHasBeenChanged(Brennvik::PathManagement::PathHasBeenChangedEvent const& event);
    void OnPathHasBeenRefreshed(Brennvik::PathManagement::PathHasBeenRefreshedEvent const& event);
    /// Sends the notices of one event, and counts the event after the first `count_after` of them.
    void Deliver(std::span<Notice const> notices, std::size_t count_after);
    void Send(Notice const& notice);
    void SendDespiteErrors(std::span<Notice const> notices) noexcept;

    IPathNotificationClient* client_;
    std::uint32_t change_count_ = 0;
    Gdispatcher::EventMgrPtr event_manager_;
    velmar::msg_svc::eventmgr::ScopedConnection will_be_changed_;
    velmar::msg_svc::eventmgr::ScopedConnection has_been_changed_;
    velmar::msg_svc::eventmgr::ScopedConnection has_been_refreshed_;
    ktUniquePtr<char> name_;
    dispatcher::ustring_namehash unicode_names_;
    FailureReceiver on_failure_;
};

inline Gpathctx& PathContextOf(Gdispatcher const& dispatcher) {
    return static_cast<Gpathctx&>(*dispatcher.get_pathctx());
}
