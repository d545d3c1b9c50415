#include "platform/components/components.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <unordered_set>
#include <utility>

#include "platform/context/context.hpp"
#include "platform/errors/raise.hpp"
#include "platform/text/convert.hpp"

namespace Brennvik::GantroComponents {
namespace {

using PathManagement::IPathFactory;
using PathManagement::PathEntryPtr;
using PathManagement::PathEntryType;
using PathManagement::PathPtr;
using velmar::core::except::Notification;
using velmar::msg_svc::eventmgr::EventMgr;

enum Scope { kInternalScope, kPublicScope };

constexpr PathEntryType kEntryKinds[] = {PathEntryType::Folder, PathEntryType::PackageFolder,
                                         PathEntryType::ClassFolder, PathEntryType::PrivateFolder};

/// Copies of the entries' listings, which change in place whoever reads a folder again.
using Listings = std::map<PathEntryPtr, std::vector<PathManagement::FileName>>;

/// A registered component, with its folders as they were last listed.
class Component final : public IComponentScopes {
public:
    explicit Component(ComponentDescriptor described) : descriptor(std::move(described)) {}

    PathPtr GetPath(int scope) const override { return paths_.at(scope); }

    /// Answers whether a folder or a file came or went since the last time.
    bool ListFolders(IPathFactory& factory, Notification& warnings) {
        paths_ = {factory.CreatePath(descriptor.internal_folders, warnings),
                  factory.CreatePath(descriptor.public_folders, warnings)};
        Listings const previous = std::exchange(listings_, {});
        for (PathPtr const& path : paths_) {
            path->ForEachEntry(kEntryKinds, [&](PathEntryPtr const& entry) {
                listings_.try_emplace(entry, entry->GetFileNames());
                return false;
            });
        }
        return listings_ != previous;
    }

    /// The length of the innermost of the component's folders at or above `folder`, or 0.
    std::size_t ClaimOn(AbsoluteIRI const& folder) const {
        std::size_t length = 0;
        for (PathPtr const& path : paths_) {
            for (PathEntryPtr const& entry : path->GetEntries()) {
                AbsoluteIRI const& own = entry->GetLocation();
                if (own.isAncestorOf(folder)) length = std::max(length, own.toString().size());
            }
        }
        return length;
    }

    ComponentDescriptor const descriptor;
    bool enabled = true;

private:
    std::array<PathPtr, 2> paths_;  // by Scope
    Listings listings_;
};

using ComponentPtr = std::shared_ptr<Component>;

class ComponentRegistry final : public IComponentRegistry {
public:
    ComponentRegistry(boost::shared_ptr<EventMgr> events, std::shared_ptr<IPathFactory> paths)
        : events_(std::move(events)), paths_(std::move(paths)) {}

    void Register(ComponentDescriptor const& descriptor) override {
        auto component = std::make_shared<Component>(descriptor);
        Notification warnings;
        component->ListFolders(*paths_, warnings);
        if (Find(descriptor.name)) events_->notify(ComponentsWillBeReregisteredEvent());

        if (ComponentPtr const replaced = Find(descriptor.name)) {
            component->enabled = replaced->enabled;
            std::replace(components_.begin(), components_.end(), replaced, component);
        } else {
            components_.push_back(std::move(component));
        }
        events_->notify(ComponentsHaveBeenRegisteredEvent());
        for (auto const& warning : warnings) gxWarningMsgId(warning.get());
    }

    void Unregister(std::u16string const& name) override {
        ComponentPtr const component = Get(name);
        events_->notify(ComponentsWillBeUnregisteredEvent());
        std::erase(components_, component);
    }

    void SetEnabled(std::u16string const& name, bool enabled) override {
        if (std::exchange(Get(name)->enabled, enabled) != enabled) {
            events_->notify(ComponentsStatusHaveBeenChangedEvent());
        }
    }

    void Refresh() override {
        Notification already_issued;
        bool changed = false;
        for (ComponentPtr const& component : components_) {
            changed |= component->ListFolders(*paths_, already_issued);
        }
        if (changed) events_->notify(ComponentsStatusHaveBeenChangedEvent());
    }

    std::vector<ComponentRangeIdentifier> GetEnabledComponents() const override {
        std::vector<ComponentRangeIdentifier> enabled;
        for (ComponentPtr const& component : components_) {
            if (component->enabled) enabled.emplace_back(component->descriptor.name);
        }
        return enabled;
    }

    boost::optional<ComponentRangeIdentifier> FindClaimingComponent(
        AbsoluteIRI const& folder) const override {
        boost::optional<ComponentRangeIdentifier> claimant;
        std::size_t longest = 0;
        for (ComponentPtr const& component : components_) {
            std::size_t const claim = component->enabled ? component->ClaimOn(folder) : 0;
            if (claim > longest) {
                longest = claim;
                claimant.emplace(component->descriptor.name);
            }
        }
        return claimant;
    }

    /// Empty when the name is not registered.
    ComponentPtr Find(std::u16string const& name) const {
        for (ComponentPtr const& component : components_) {
            if (component->descriptor.name == name) return component;
        }
        return nullptr;
    }

private:
    ComponentPtr Get(std::u16string const& name) const {
        if (ComponentPtr component = Find(name)) return component;
        throw std::invalid_argument("No component is named \"" + tq::i18n::to_string(name) + '"');
    }

    boost::shared_ptr<EventMgr> events_;
    std::shared_ptr<IPathFactory> paths_;
    std::vector<ComponentPtr> components_;
};

using RegistryPtr = std::shared_ptr<ComponentRegistry const>;

class SearchableComponent final : public ISearchableComponent, private IComponentSearchPolicy {
public:
    SearchableComponent(RegistryPtr registry, ComponentPtr component)
        : registry_(std::move(registry)), component_(std::move(component)) {}

    void VisitScopeA(ISearchableComponentVisitor& visitor) const override {
        visitor.SearchInContextImpl(ComponentLookupContext{component_, kInternalScope});
    }

    void VisitScopeB(ISearchableComponentVisitor& visitor) const override {
        visitor.SearchInContextImpl(ComponentLookupContext{component_, kPublicScope});
    }

    void VisitScopeC(ISearchableComponentVisitor& visitor) const override {
        ComponentDescriptor const& self = component_->descriptor;
        std::unordered_set<ComponentPtr> visited;  // one named twice must not conflict with itself
        for (std::u16string const& name : self.dependencies) {
            ComponentPtr const dependency = registry_->Find(name);
            if (!dependency) {
                throw ComponentDependencyNotRegistered(name, ComponentRangeIdentifier(self.name));
            }
            if (dependency->enabled && visited.insert(dependency).second) {
                visitor.SearchInContextImpl(ComponentLookupContext{dependency, kPublicScope});
            }
        }
    }

    IComponentSearchPolicy const& GetSearchPolicy() const override { return *this; }

private:
    bool IncludesSearchSpace() const override {
        return component_->descriptor.includes_search_space;
    }

    RegistryPtr registry_;
    ComponentPtr component_;
};

class SearchableComponentFactory final : public ISearchableComponentFactory {
public:
    explicit SearchableComponentFactory(RegistryPtr registry) : registry_(std::move(registry)) {}

    std::shared_ptr<ISearchableComponent const> Create(
        ComponentRangeIdentifier const& identifier) const override {
        ComponentPtr component = registry_->Find(identifier.GetName());
        if (!component || !component->enabled) return nullptr;
        return std::make_shared<SearchableComponent>(registry_, std::move(component));
    }

private:
    RegistryPtr registry_;
};

struct CurrentRegistry {
    std::shared_ptr<IComponentRegistry> registry;
};
using RegistrySlot = velmar::jvr::ServiceSlot<CurrentRegistry>;

}  // namespace

std::atomic<bool> ComponentFeature::on_ = false;

ComponentDependencyNotRegistered::ComponentDependencyNotRegistered(
    std::u16string missing, ComponentRangeIdentifier dependent)
    : std::runtime_error(tq::i18n::to_string(u"The component \"" + dependent.GetName() +
                                             u"\" depends on \"" + missing +
                                             u"\", which is not registered")),
      missing_(std::move(missing)),
      dependent_(std::move(dependent)) {}

std::shared_ptr<IComponentRegistry> CreateAndSetComponentRegistry(
    boost::shared_ptr<EventMgr> events, std::shared_ptr<IPathFactory> paths) {
    return RegistrySlot::get().registry =
               std::make_shared<ComponentRegistry>(std::move(events), std::move(paths));
}

IComponentRegistry& GetCurrentComponentRegistry() {
    auto const& registry = RegistrySlot::get().registry;
    if (!registry) throw std::logic_error("The active context has no component registry");
    return *registry;
}

std::shared_ptr<ISearchableComponentFactory> CreateSearchableComponentFactory(
    std::shared_ptr<IComponentRegistry> registry) {
    auto ours = std::dynamic_pointer_cast<ComponentRegistry const>(std::move(registry));
    if (!ours) throw std::invalid_argument("Not a registry of CreateAndSetComponentRegistry");
    return std::make_shared<SearchableComponentFactory>(std::move(ours));
}

}  // namespace Brennvik::GantroComponents
