#include "platform/components/search_space.hpp"

#include <utility>

#include "platform/search_path/path_events.hpp"
#include "platform/search_path/path_manager.hpp"
#include "platform/storage/working_folder.hpp"

namespace Brennvik::searchspace {
namespace {

using GantroComponents::IComponentRegistry;
using GantroComponents::ISearchableComponentFactory;
using velmar::msg_svc::eventmgr::EventMgr;

class PathAndComponents final : public SearchSpace {
public:
    PathAndComponents(boost::shared_ptr<EventMgr> events,
                      std::shared_ptr<IComponentRegistry> registry,
                      std::shared_ptr<ISearchableComponentFactory> components)
        : events_(std::move(events)),
          registry_(std::move(registry)),
          components_(std::move(components)) {}

    void Visit(GantroComponents::ISearchableComponentVisitor& visitor) const override {
        if (visitor.SearchInContextImpl(boost::none) > 0) return;
        for (auto const& identifier : registry_->GetEnabledComponents()) {
            if (auto const component = components_->Create(identifier)) {
                component->VisitScopeB(visitor);
            }
        }
    }

    void SetCurrentFolder(velmar::storage::vfs::AbsoluteIRI const& folder) override {
        auto& working_folder = current_working_folder::GetCurrentWorkingFolder();
        auto const previous = registry_->FindClaimingComponent(working_folder.GetLocation());
        working_folder.SetLocation(folder);
        if (registry_->FindClaimingComponent(working_folder.GetLocation()) != previous) {
            events_->notify(PathManagement::CurrentFolderComponentHasBeenChangedEvent());
        }
    }

private:
    boost::shared_ptr<EventMgr> events_;
    std::shared_ptr<IComponentRegistry> registry_;
    std::shared_ptr<ISearchableComponentFactory> components_;
};

}  // namespace

std::unique_ptr<SearchSpace> CreateSearchSpace(
    boost::shared_ptr<EventMgr> events, std::shared_ptr<IComponentRegistry> registry,
    std::shared_ptr<ISearchableComponentFactory> components) {
    return std::make_unique<PathAndComponents>(std::move(events), std::move(registry),
                                               std::move(components));
}

ISearchSpace const& GetCurrentSearchSpace() {
    return PathManagement::GetCurrentMainSearchPathManager().GetSearchSpace();
}

ISearchSpaceController& GetCurrentSearchSpaceController() {
    return PathManagement::GetCurrentMainSearchPathManager().GetSearchSpace();
}

}  // namespace Brennvik::searchspace
