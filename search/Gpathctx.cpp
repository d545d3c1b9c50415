#include "search/Gpathctx.hpp"

#include <algorithm>
#include <atomic>
#include <utility>

#include "platform/search_path/path.hpp"

using namespace Brennvik::PathManagement;

namespace {

ktUniquePtr<char> MakeContextName() {
    static std::atomic<std::uint32_t> last_number{0};
    std::string const text = "dispatcher_" + std::to_string(++last_number);
    ktUniquePtr<char> name(static_cast<char*>(ktMallocWithCheck(text.size() + 1)));
    std::copy_n(text.c_str(), text.size() + 1, name.get());
    return name;
}

}  // namespace

Gpathctx::Gpathctx(IPathNotificationClient* client, Gdispatcher::EventMgrPtr event_manager,
                   FailureReceiver on_failure)
    : client_(client),
      event_manager_(std::move(event_manager)),
      will_be_changed_(event_manager_->subscribe<PathWillBeChangedEvent>(
          [this](auto const& event) { OnPathWillBeChanged(event); })),
      has_been_changed_(event_manager_->subscribe<PathHasBeenChangedEvent>(
          [this](auto const& event) { OnPathHasBeenChanged(event); })),
      has_been_refreshed_(event_manager_->subscribe<PathHasBeenRefreshedEvent>(
          [this](auto const& event) { OnPathHasBeenRefreshed(event); })),
      name_(MakeContextName()),
      on_failure_(std::move(on_failure)) {}

Gpathctx::~Gpathctx() {
    will_be_changed_.disconnect();
    has_been_changed_.disconnect();
    has_been_refreshed_.disconnect();
}

PathEntryPtr Gpathctx::GetPathEntryForDirIRI(AbsoluteIRI const& folder,
                                             Gdispatcher const& dispatcher) const {
    return dispatcher.GetCurrentPath()->GetEntry(folder);
}

void Gpathctx::PathEventAdded(InvalidateReason reason) { client_->PathEventAdded(reason); }

void Gpathctx::PathEventAdded(InvalidateReason reason, IPathEntry const& entry) {
    client_->PathEventAdded(reason, entry);
}

void Gpathctx::PrivateDirectoryAdded(IPathEntry const& entry) {
    client_->PrivateDirectoryAdded(entry);
}

char16_t const* Gpathctx::intern_entry_folder(IPathEntry const& entry) {
    return unicode_names_.insert(GetStringFromIRI(entry.GetLocation()));
}

void Gpathctx::OnPathWillBeChanged(PathWillBeChangedEvent const& event) {
    std::vector<Notice> notices{{PathChangeBegin}};
    for (auto const& entry : event.GetWillBeRemovedEntries()) {
        notices.push_back({EntryRemoved, entry.get()});
    }
    Deliver(notices, notices.size());
}

void Gpathctx::OnPathHasBeenRefreshed(PathHasBeenRefreshedEvent const& event) {
    std::vector<Notice> notices{{PathChangeBegin}};
    for (auto const& entry : event.GetEntriesAfterRefresh()) {
        notices.push_back({EntryRefreshed, entry.get()});
    }
    notices.push_back({PathChangeEnd});
    Deliver(notices, notices.size());
}

void Gpathctx::OnPathHasBeenChanged(PathHasBeenChangedEvent const& event) {
    std::vector<Notice> notices;
    for (auto const& entry : event.GetAddedEntries()) {
        notices.push_back(
            {EntryAdded, entry.get(), entry->GetType() == PathEntryType::PrivateFolder});
    }
    notices.push_back({PathChangeEnd});

    std::size_t const until_end = notices.size();
    for (auto const& entry : event.GetReorderedEntries()) {
        notices.push_back({EntryRemoved, entry.get()});
        notices.push_back({EntryAdded, entry.get()});
    }
    Deliver(notices, until_end);
}

void Gpathctx::Deliver(std::span<Notice const> notices, std::size_t count_after) {
    std::size_t sent = 0;
    try {
        while (sent < notices.size()) {
            Send(notices[sent]);
            if (++sent == count_after) ++change_count_;
        }
    } catch (...) {
        // The path changes all the same, and a search that is running must see that.
        if (sent < count_after) ++change_count_;
        if (on_failure_) on_failure_([&] { SendDespiteErrors(notices.subspan(sent)); });
        throw;
    }
}

void Gpathctx::Send(Notice const& notice) {
    if (!notice.entry) return PathEventAdded(notice.reason);
    if (notice.is_new_private_folder) PrivateDirectoryAdded(*notice.entry);
    PathEventAdded(notice.reason, *notice.entry);
}

void Gpathctx::SendDespiteErrors(std::span<Notice const> notices) noexcept {
    for (Notice const& notice : notices) {
        try {
            Send(notice);
        } catch (...) {
            // The event's first error is the one that is handed on.
        }
    }
}
