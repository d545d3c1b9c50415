// The order in which a name is searched when code is organised in components.
#include "g_dispatcher2/resolver.hpp"

#include <boost/core/noncopyable.hpp>
#include <string_view>

#include "dispatcher/codecs.hpp"
#include "dispatcher/handle_watch.hpp"
#include "dispatcher/lookup_errors.hpp"
#include "dispatcher/resolver_errors.hpp"
#include "g_dispatcher2/Gdispatcher.hpp"
#include "platform/search_path/path_events.hpp"

namespace Brennvik::Dispatcher {
namespace {

using GantroComponents::IComponentRegistry;
using GantroComponents::ISearchableComponent;
using GantroComponents::ISearchableComponentFactory;
using velmar::msg_svc::eventmgr::EventMgr;
using velmar::msg_svc::eventmgr::ScopedConnection;
using ClassIds = boost::iterator_range<int const*>;

constexpr std::u16string_view kWildcard = u".*";

/// The name in full, when an exact import ends with its first part: "p.q.f" makes "p.q.f.x" of
/// "f.x". Otherwise the name itself.
std::u16string ApplyExactImports(std::u16string const& name, Gfh_GANTRO_fn const& caller) {
    std::u16string const ending = u'.' + name.substr(0, name.find(u'.'));
    for (char const* narrow_import : caller.get_imports(false)) {
        std::u16string const import = gdUtf8ToUtf16(narrow_import);
        if (!import.ends_with(kWildcard) && import.ends_with(ending)) {
            return import.substr(0, import.size() - ending.size()) + u'.' + name;
        }
    }
    return name;
}

}  // namespace

class Resolver : public IResolver, private boost::noncopyable {
public:
    Resolver(searchspace::ISearchSpace const& search_space, IComponentRegistry const& registry,
             ISearchableComponentFactory const& components, IGObjectSystem& object_system,
             IGantroFunctionTable& table, boost::shared_ptr<EventMgr> events)
        : search_space_(search_space),
          registry_(registry),
          components_(components),
          object_system_(object_system),
          table_(table),
          events_(std::move(events)),
          subscriptions_{RebindOn<GantroComponents::ComponentsHaveBeenRegisteredEvent>(),
                         RebindOn<GantroComponents::ComponentsWillBeUnregisteredEvent>(),
                         RebindOn<GantroComponents::ComponentsStatusHaveBeenChangedEvent>(),
                         RebindOn<PathManagement::CurrentFolderComponentHasBeenChangedEvent>(),
                         RebindOn<GantroComponents::ComponentsWillBeReregisteredEvent>()} {}

    Gfh_GANTRO_fn* Resolve(std::u16string const& name, Gfh_GANTRO_fn const* caller,
                           ClassIds const& class_ids, ErrorRaiser& raiser) const override;

    virtual std::unique_ptr<FunctionHandleResolvingVisitor> CreateVisitor(
        std::u16string name) const {
        return std::make_unique<FunctionHandleResolvingVisitor>(std::move(name), object_system_,
                                                                table_);
    }

private:
    /// What stays the same while one call is resolved. Either pointer may be null; the caller's
    /// becomes null when a hook deletes it.
    struct CallSite {
        Gfh_GANTRO_fn const* const& caller;
        ClassIds class_ids;
        std::shared_ptr<ISearchableComponent const> component;
        /// Set when a hook deletes a function that a visitor of the call had found.
        bool* lost;
    };

    template <class Event>
    ScopedConnection RebindOn() {
        return events_->subscribe<Event>(
            [this](Event const&) { table_.NotifyOfFunctionRebindForAllFunctions(); });
    }

    /// False when a hook deleted a function that the search had found, unless `last`: then it
    /// answers with what lives.
    bool TryResolve(std::u16string const& name, Gfh_GANTRO_fn const* const& caller,
                    ClassIds const& class_ids, ErrorRaiser& raiser, Gfh_GANTRO_fn*& function,
                    bool last) const;
    std::shared_ptr<ISearchableComponent const> ComponentOf(Gfh_GANTRO_fn const* caller) const;
    Gfh_GANTRO_fn* ResolveInContext(std::u16string const& name, CallSite const& site,
                                    ErrorRaiser& raiser) const;
    Gfh_GANTRO_fn* ResolveWildcardImports(std::u16string const& name, CallSite const& site) const;
    Gfh_GANTRO_fn* FindClassMethodByArgumentTypes(std::u16string const& name,
                                                  ClassIds const& class_ids,
                                                  ErrorRaiser& raiser) const;

    searchspace::ISearchSpace const& search_space_;
    IComponentRegistry const& registry_;
    ISearchableComponentFactory const& components_;
    IGObjectSystem& object_system_;
    IGantroFunctionTable& table_;
    boost::shared_ptr<EventMgr> events_;
    ScopedConnection subscriptions_[5];
};

Gfh_GANTRO_fn* Resolver::Resolve(std::u16string const& name, Gfh_GANTRO_fn const* caller,
                                 ClassIds const& class_ids, ErrorRaiser& raiser) const {
    // What a hook deleted is searched for again, as a collection starts again after a path change.
    // A caller that a hook deletes is null from then on: the search goes on as without one.
    PointersWatch const caller_watch(caller);
    Gfh_GANTRO_fn* function = nullptr;
    for (unsigned losses = 0;; ++losses) {
        bool const last = losses == kMaxRestartsAfterLoss;
        if (TryResolve(name, caller, class_ids, raiser, function, last)) return function;
    }
}

bool Resolver::TryResolve(std::u16string const& name, Gfh_GANTRO_fn const* const& caller,
                          ClassIds const& class_ids, ErrorRaiser& raiser, Gfh_GANTRO_fn*& function,
                          bool last) const {
    bool lost = false;
    raiser = nullptr;
    function = nullptr;
    CallSite const site{caller, class_ids, ComponentOf(caller), &lost};
    std::u16string const imported_name = caller ? ApplyExactImports(name, *caller) : name;
    try {
        function = ResolveInContext(imported_name, site, raiser);
        if (!function) function = ResolveWildcardImports(name, site);
        if (lost && !last) return false;
        if (function) return true;
        if (!raiser) raiser = UndefinedFunctionRaiser(table_, /*no_arguments=*/true);
    } catch (MultipleSymbolDefinitionsFound const& conflict) {
        if (lost && !last) return false;
        // What went is null among the duplicates.
        std::vector<Gfh_GANTRO_fn*> duplicates = conflict.GetDuplicateSymbols();
        std::erase(duplicates, nullptr);
        if (duplicates.size() == 1) function = duplicates.front();
        raiser = duplicates.empty() ? UndefinedFunctionRaiser(table_, /*no_arguments=*/true)
                                    : ConflictRaiser(duplicates);
    } catch (GantroComponents::ComponentDependencyNotRegistered const& missing) {
        raiser = DependencyRaiser(missing);
    }
    return true;
}

std::shared_ptr<ISearchableComponent const> Resolver::ComponentOf(
    Gfh_GANTRO_fn const* caller) const {
    if (!caller || !caller->is_lookup_scope()) return nullptr;
    auto const claimant = GetClaimingComponent(*caller, registry_);
    return claimant ? components_.Create(*claimant) : nullptr;
}

Gfh_GANTRO_fn* Resolver::ResolveInContext(std::u16string const& name, CallSite const& site,
                                          ErrorRaiser& raiser) const {
    auto const visitor = CreateVisitor(name);
    // A function that the visitor found is held until the search answers.
    ListWatch const watch(visitor->results_);
    auto const result = [&] {
        *site.lost |= watch.lost();
        return visitor->GetResult();
    };
    auto const search_component = [&](auto visit_scope) -> Gfh_GANTRO_fn* {
        if (!site.component) return nullptr;
        std::invoke(visit_scope, *site.component, *visitor);
        return result();
    };

    if (site.caller && name.find(u'.') == std::u16string::npos) {
        if (auto* function = site.caller->getFunctionInLexicalScope(name)) return function;
    }
    if (auto* function = search_component(&ISearchableComponent::VisitScopeA)) return function;
    if (auto* method = FindClassMethodByArgumentTypes(name, site.class_ids, raiser)) return method;
    if (auto* function = search_component(&ISearchableComponent::VisitScopeB)) return function;
    if (auto* function = search_component(&ISearchableComponent::VisitScopeC)) return function;
    if (!site.component || site.component->GetSearchPolicy().IncludesSearchSpace()) {
        search_space_.Visit(*visitor);
    }
    if (auto* function = result()) return function;
    return table_.getBuiltinByName(name);
}

Gfh_GANTRO_fn* Resolver::ResolveWildcardImports(std::u16string const& name,
                                                CallSite const& site) const {
    if (!site.caller) return nullptr;
    // A copy, because a search may load code, and that may change the list.
    std::vector<char const*> const imports = site.caller->get_star_based_imports();
    for (char const* narrow_import : imports) {
        std::u16string package = gdUtf8ToUtf16(narrow_import);
        if (!package.ends_with(kWildcard)) continue;
        package.pop_back();
        ErrorRaiser discarded;
        if (auto* function = ResolveInContext(package + name, site, discarded)) return function;
    }
    return nullptr;
}

Gfh_GANTRO_fn* Resolver::FindClassMethodByArgumentTypes(std::u16string const& name,
                                                        ClassIds const& class_ids,
                                                        ErrorRaiser& raiser) const {
    GArgumentTypeIndexes const key = CreateGArgumentTypeIndexes(
        name, CheckedSizeToInt(class_ids.size()), class_ids.begin(), object_system_, table_);
    return object_system_.FindMethodByName(name, key, raiser);
}

boost::optional<GantroComponents::ComponentRangeIdentifier> GetClaimingComponent(
    Gfh_GANTRO_fn const& function, IComponentRegistry const& registry) {
    // A copy, because a registry of the host's may delete the function's module.
    auto const folder = function.get_LoadModule()->get_dirIRI();
    return folder ? registry.FindClaimingComponent(*folder) : boost::none;
}

std::unique_ptr<IResolver> CreateResolver(searchspace::ISearchSpace const& search_space,
                                          IComponentRegistry const& registry,
                                          ISearchableComponentFactory const& components,
                                          IGObjectSystem& object_system,
                                          IGantroFunctionTable& table,
                                          boost::shared_ptr<EventMgr> events) {
    return std::make_unique<Resolver>(search_space, registry, components, object_system, table,
                                      std::move(events));
}

}  // namespace Brennvik::Dispatcher
