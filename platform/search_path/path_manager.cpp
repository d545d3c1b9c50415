/*
 * Keeps a context's search path and announces how it changes. Setting and refreshing both build a
 * whole new path beside the old one, and Publish compares the two, swaps them and sends the
 * events. Folder events only mark entries in the shared table; a later set or refresh reads and
 * announces them. An entry hands over its news once, so the steps that take it depend on their
 * order. Event handlers run inside the change and cannot start another.
 */
#include "platform/search_path/path_manager.hpp"

#include <algorithm>
#include <numeric>

#include "platform/components/search_space.hpp"
#include "platform/context/context.hpp"
#include "platform/errors/raise.hpp"
#include "platform/search_path/path_events.hpp"
#include "platform/search_path/path_internal.hpp"
#include "platform/settings/switches.hpp"
#include "platform/storage/observer.hpp"

namespace Brennvik::PathManagement {
namespace {

using storage::filefolderobserver::FileFolderChangedEvent;
using velmar::core::except::Notification;
using velmar::msg_svc::eventmgr::EventMgr;

/// The entries of `path` that `other` lacks.
PathEntries Difference(Path const& path, Path const& other) {
    PathEntries entries;
    for (Entry::Ptr const& entry : path.GetAllEntries()) {
        if (!other.PositionOf(entry.get())) entries.push_back(entry);
    }
    return entries;
}

/// Both sides of every pair whose order changed: either may hold the winner of a name.
PathEntries Reordered(Path const& before, Path const& after) {
    // Old positions in the new order, without the entries that came. Gaps left by entries that
    // went do no harm, as only the order counts. From A B C D to A C B D this gives 0 2 1 3.
    std::vector<std::size_t> old_positions;
    for (Entry::Ptr const& entry : after.GetAllEntries()) {
        if (auto const position = before.PositionOf(entry.get()))
            old_positions.push_back(*position);
    }
    // The least old position from i to the end, filled from the back: 0 1 1 3 in the example.
    std::vector<std::size_t> least_from(old_positions.size());
    std::partial_sum(old_positions.rbegin(), old_positions.rend(), least_from.rbegin(),
                     [](std::size_t a, std::size_t b) { return std::min(a, b); });

    PathEntries entries;
    std::size_t greatest_so_far = 0;
    for (std::size_t i = 0; i < old_positions.size(); ++i) {
        greatest_so_far = std::max(greatest_so_far, old_positions[i]);
        // No position occurs twice, so the two values agree only when both are entry i's own,
        // which means that no entry that stayed has crossed it. In the example the greatest are 0
        // 2 2 3, so C and B are reported, A and D not.
        if (greatest_so_far != least_from[i]) {
            entries.push_back(before.GetAllEntries()[old_positions[i]]);
        }
    }
    return entries;
}

/// Takes the news of the entries of both paths. One that comes or goes needs no second
/// announcement.
PathEntries TakeRefreshed(Path const& before, Path const& after) {
    PathEntries entries;
    for (Entry::Ptr const& entry : after.GetAllEntries()) {
        // TakeNews stands first so that it also runs for an entry that is new on the path.
        // Otherwise that news would wait and come out at a later change.
        if (entry->TakeNews() != Entry::News::None && before.PositionOf(entry.get())) {
            entries.push_back(entry);
        }
    }
    for (Entry::Ptr const& entry : before.GetAllEntries()) entry->TakeNews();
    return entries;
}

/// Refuses a change of the path that starts inside another.
class ChangeScope {
public:
    explicit ChangeScope(bool& changing) : changing_(changing) {
        // When this throws, the destructor does not run, so the flag stays set for the change
        // still under way.
        if (std::exchange(changing_, true)) {
            throw RecursivePathChangeException("the search path is already being changed");
        }
    }
    ~ChangeScope() { changing_ = false; }
    ChangeScope(ChangeScope const&) = delete;
    ChangeScope& operator=(ChangeScope const&) = delete;

private:
    bool& changing_;
};

class PathManager final : public IMainSearchPathManager {
public:
    PathManager(boost::shared_ptr<EventMgr> events,
                std::shared_ptr<GantroComponents::IComponentRegistry> registry,
                std::unique_ptr<searchspace::SearchSpace> search_space)
        : events_(std::move(events)),
          registry_(std::move(registry)),
          search_space_(std::move(search_space)),
          folder_changes_(events_->subscribe<FileFolderChangedEvent>(
              [this](auto const& event) { MarkOutOfDate(GetIRIFromString(event.iri_text)); })) {}

    PathPtr GetMainPath() const override { return path_; }
    PathPtr GetCurrentPath() const override { return path_; }
    searchspace::SearchSpace& GetSearchSpace() override { return *search_space_; }

    void SetPath(std::span<AbsoluteIRI const> folders, Notification& warnings) override {
        SetPathWithInaccessible(folders, warnings, nullptr);
    }

    void SetPathWithInaccessible(std::span<AbsoluteIRI const> folders, Notification& warnings,
                                 PathPtr const& previous) override {
        if (qkIsStandaloneMode()) {
            throw PathAlterationNotSupportedException(
                "the search path is fixed in standalone mode");
        }
        // Also released when Create throws. The path is then still the old one, since Publish was
        // not reached.
        ChangeScope const change(changing_);
        Publish(Path::Create(table_, folders, warnings, previous.get()));
    }

    void Refresh(bool complete) override {
        ChangeScope const change(changing_);
        // Must come before the new path is built, because a Path takes the special folders that
        // its plain ones have at that moment.
        table_->UpdateAll(complete);

        std::vector<Entry::Ptr> plain_folders;
        for (Entry::Ptr const& entry : path_->GetAllEntries()) {
            // Special folders are left out here and brought in again by the constructor, so those
            // that came or went show up as a difference.
            if (entry->GetType() == PathEntryType::Folder) plain_folders.push_back(entry);
        }
        PathEntries const refreshed = Publish(std::make_shared<Path>(table_, plain_folders));
        PublishPrivateFoldersOffThePath();
        registry_->Refresh();

        for (PathEntryPtr const& entry : refreshed) {
            AbsoluteIRI const& folder = entry->GetLocation();
            // The failure belongs to Entry and not to the interface, so the entry is fetched from
            // the table.
            if (auto const& failure = table_->Find(folder)->GetFailure()) {
                gxWarningMsgId(CannotReadFolder(folder, *failure));
            }
        }
    }

private:
    // Reads and publishes nothing itself. A folder that neither lookup finds is ignored.
    void MarkOutOfDate(AbsoluteIRI const& folder) {
        Entry::Ptr entry = table_->Find(folder);
        if (!entry) entry = table_->FindResolved(folder);
        if (entry) entry->MarkOutOfDate();
    }

    /// Makes `next` the path and announces how it differs. Answers the refreshed entries.
    PathEntries Publish(std::shared_ptr<Path const> next) {
        // All four lists are made while path_ is still the old path and before a handler runs.
        PathEntries removed = Difference(*path_, *next);
        PathEntries added = Difference(*next, *path_);
        PathEntries reordered = Reordered(*path_, *next);
        PathEntries refreshed = TakeRefreshed(*path_, *next);

        // When nothing differs the old Path object stays, so a PathPtr handed out earlier is still
        // the current one.
        if (!removed.empty() || !added.empty() || !reordered.empty()) {
            events_->notify(PathWillBeChangedEvent(std::move(removed)));
            path_ = std::move(next);
            events_->notify(PathHasBeenChangedEvent(std::move(added), std::move(reordered)));
        }
        // Sent after the swap, so handlers already see the new path. The list is copied because it
        // is also the result.
        if (!refreshed.empty()) events_->notify(PathHasBeenRefreshedEvent(refreshed));
        return refreshed;
    }

    /// A loaded function sees its private folder wherever it lies, and what that holds is
    /// remembered until an event names it. Other folders off the path are searched afresh each
    /// time.
    void PublishPrivateFoldersOffThePath() {
        PathEntries added, refreshed;
        for (Entry::Ptr const& entry : table_->GetAll()) {
            // Publish has already taken the news of these, and of entries that just left the path.
            // Run before Publish, this would announce a private folder that is joining the path a
            // second time.
            if (path_->PositionOf(entry.get())) continue;
            Entry::News const news = entry->TakeNews();
            if (news != Entry::News::None && entry->GetType() == PathEntryType::PrivateFolder) {
                (news == Entry::News::Came ? added : refreshed).push_back(entry);
            }
        }
        if (!added.empty()) {
            // Nothing leaves and path_ stays as it is, but the two events are sent as a pair.
            events_->notify(PathWillBeChangedEvent({}));
            events_->notify(PathHasBeenChangedEvent(std::move(added), {}));
        }
        if (!refreshed.empty()) events_->notify(PathHasBeenRefreshedEvent(std::move(refreshed)));
    }

    std::shared_ptr<EntryTable> table_ = EntryTable::Current();
    // Not null even at the start, so Publish can compare with it. The initializer uses table_,
    // which must stay declared above.
    std::shared_ptr<Path const> path_ = std::make_shared<Path>(table_, std::vector<Entry::Ptr>());
    bool changing_ = false;
    boost::shared_ptr<EventMgr> events_;
    std::shared_ptr<GantroComponents::IComponentRegistry> registry_;
    std::unique_ptr<searchspace::SearchSpace> search_space_;
    // Declared last and so destroyed first, because the handler uses `this` and the table.
    velmar::msg_svc::eventmgr::ScopedConnection folder_changes_;
};

struct ManagerOfContext {
    std::shared_ptr<IMainSearchPathManager> manager;
};
using ManagerSlot = velmar::jvr::ServiceSlot<ManagerOfContext>;

}  // namespace

std::shared_ptr<IMainSearchPathManager> CreateMainSearchPathManager(
    boost::shared_ptr<EventMgr> events,
    std::shared_ptr<GantroComponents::IComponentRegistry> registry,
    std::shared_ptr<GantroComponents::ISearchableComponentFactory> components) {
    return std::make_shared<PathManager>(
        events, registry, searchspace::CreateSearchSpace(events, registry, std::move(components)));
}

void SetMainSearchPathManager(std::shared_ptr<IMainSearchPathManager> manager) {
    ManagerSlot::get().manager = std::move(manager);
}

IMainSearchPathManager& GetCurrentMainSearchPathManager() {
    auto const& manager = ManagerSlot::get().manager;
    if (!manager) throw std::logic_error("the context has no search-path manager");
    // The reference shares no ownership: it is good only while the manager stays set or is held
    // elsewhere.
    return *manager;
}

bool InaccessibleFolderFeature::IsOn() { return qkIsFeatureEnabled("InaccessibleFolders") != 0; }

void NotifyUpstreamPathEntriesOfPossibleSpecialSubfolderChanges(AbsoluteIRI const& folder,
                                                                EventMgr& events) {
    for (AbsoluteIRI above = folder;; above = above.getParent()) {
        events.notify(
            FileFolderChangedEvent(above.toString(), FileFolderChangedEvent::FrozenInclusion));
        // Tested after the event, so the topmost folder, which has no name, is notified too: /a/+b
        // gives events for /a/+b, /a and /.
        if (above.getName().empty()) return;
    }
}

}  // namespace Brennvik::PathManagement
