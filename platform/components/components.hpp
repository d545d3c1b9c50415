// Components: named sets of folders that are searched as a unit.
#pragma once

#include <atomic>
#include <boost/optional/optional.hpp>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/events/event_manager.hpp"
#include "platform/search_path/path.hpp"

namespace Brennvik::GantroComponents {

using velmar::storage::vfs::AbsoluteIRI;

/// The process-wide switch that sends lookups through components. Off at the start.
class BVG_EXPORT ComponentFeature {
public:
    static bool IsOn() { return on_.load(std::memory_order_relaxed); }
    static void Set(bool on) { on_.store(on); }

private:
    static std::atomic<bool> on_;
};

class ComponentRangeIdentifier {
public:
    explicit ComponentRangeIdentifier(std::u16string name) : name_(std::move(name)) {}
    std::u16string const& GetName() const { return name_; }
    bool operator==(ComponentRangeIdentifier const&) const = default;

private:
    std::u16string name_;
};

/// A component claims its folders and all below them.
struct ComponentDescriptor {
    std::u16string name;
    std::vector<AbsoluteIRI> internal_folders;  ///< seen by the component alone
    std::vector<AbsoluteIRI> public_folders;    ///< also seen by dependents and the search space
    std::vector<std::u16string> dependencies;
    bool includes_search_space = true;
};

class BVG_EXPORT ComponentDependencyNotRegistered : public std::runtime_error {
public:
    ComponentDependencyNotRegistered(std::u16string missing, ComponentRangeIdentifier dependent);

    std::u16string const& GetComponentName() const { return missing_; }
    ComponentRangeIdentifier const& GetDependentComponentRangeIdentifier() const {
        return dependent_;
    }

private:
    std::u16string missing_;
    ComponentRangeIdentifier dependent_;
};

template <class Derived>
using Event = velmar::msg_svc::eventmgr::Event<Derived>;
struct ComponentsHaveBeenRegisteredEvent : Event<ComponentsHaveBeenRegisteredEvent> {};
struct ComponentsWillBeUnregisteredEvent : Event<ComponentsWillBeUnregisteredEvent> {};
struct ComponentsStatusHaveBeenChangedEvent : Event<ComponentsStatusHaveBeenChangedEvent> {};
struct ComponentsWillBeReregisteredEvent : Event<ComponentsWillBeReregisteredEvent> {};

class BVG_EXPORT IComponentRegistry {
public:
    virtual ~IComponentRegistry() = default;

    /// Registers a component, or registers it again when its name is known.
    virtual void Register(ComponentDescriptor const& component) = 0;
    /// This and SetEnabled raise std::invalid_argument for a name that is not registered.
    virtual void Unregister(std::u16string const& name) = 0;
    /// A disabled component claims nothing and is never searched.
    virtual void SetEnabled(std::u16string const& name, bool enabled) = 0;
    /// Lists every component's folders again. When a file came or went it publishes a change of
    /// status. Each refresh of the path calls it.
    virtual void Refresh() = 0;

    /// In the order of registration.
    virtual std::vector<ComponentRangeIdentifier> GetEnabledComponents() const = 0;
    /// Where the folders of components lie within one another, the innermost claim holds.
    virtual boost::optional<ComponentRangeIdentifier> FindClaimingComponent(
        AbsoluteIRI const& folder) const = 0;
};

/// The host object behind a lookup context.
class BVG_EXPORT IComponentScopes {
public:
    virtual ~IComponentScopes() = default;
    virtual PathManagement::PathPtr GetPath(int scope) const = 0;
};

/// One scope of one component.
struct ComponentLookupContext {
    std::shared_ptr<IComponentScopes const> scopes;
    int scope = 0;

    bool operator==(ComponentLookupContext const&) const = default;
};

class BVG_EXPORT ISearchableComponentVisitor {
public:
    virtual ~ISearchableComponentVisitor() = default;
    /// Answers how many definitions it found. No context means the plain search path.
    virtual int SearchInContextImpl(boost::optional<ComponentLookupContext> const& context) = 0;
};

class BVG_EXPORT IComponentSearchPolicy {
public:
    virtual ~IComponentSearchPolicy() = default;
    virtual bool IncludesSearchSpace() const = 0;
};

class BVG_EXPORT ISearchableComponent {
public:
    virtual ~ISearchableComponent() = default;

    /// The component's internal folders.
    virtual void VisitScopeA(ISearchableComponentVisitor& visitor) const = 0;
    /// Its public folders.
    virtual void VisitScopeB(ISearchableComponentVisitor& visitor) const = 0;
    /// The public folders of each dependency; raises ComponentDependencyNotRegistered.
    virtual void VisitScopeC(ISearchableComponentVisitor& visitor) const = 0;
    virtual IComponentSearchPolicy const& GetSearchPolicy() const = 0;
};

class BVG_EXPORT ISearchableComponentFactory {
public:
    virtual ~ISearchableComponentFactory() = default;
    /// Empty for a component that is disabled or not registered.
    virtual std::shared_ptr<ISearchableComponent const> Create(
        ComponentRangeIdentifier const& component) const = 0;
};

/// Makes a registry and gives it to the active context.
BVG_EXPORT std::shared_ptr<IComponentRegistry> CreateAndSetComponentRegistry(
    boost::shared_ptr<velmar::msg_svc::eventmgr::EventMgr> events,
    std::shared_ptr<PathManagement::IPathFactory> paths);
BVG_EXPORT IComponentRegistry& GetCurrentComponentRegistry();

/// `registry` is one that CreateAndSetComponentRegistry made.
BVG_EXPORT std::shared_ptr<ISearchableComponentFactory> CreateSearchableComponentFactory(
    std::shared_ptr<IComponentRegistry> registry);

}  // namespace Brennvik::GantroComponents
