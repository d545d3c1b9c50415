// Name resolution through components, which answers every lookup while their feature is on.
#pragma once

#include <boost/range/iterator_range_core.hpp>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/components/search_space.hpp"
#include "platform/errors/exception.hpp"
#include "platform/interfaces/function_table.hpp"
#include "platform/interfaces/object_system.hpp"

namespace Brennvik::Dispatcher {

/// The host owns a resolver and lends it to its dispatcher, on whose thread it is used. It keeps no
/// cache, so nothing is left behind by an error.
class BVG_EXPORT IResolver {
public:
    /// The function that `caller` (which may be null) means, given the classes of the arguments.
    /// When the answer is null, `raiser` raises the reason; otherwise it has no meaning.
    virtual Gfh_GANTRO_fn* Resolve(std::u16string const& name, Gfh_GANTRO_fn const* caller,
                                   boost::iterator_range<int const*> const& class_ids,
                                   ErrorRaiser& raiser) const = 0;
    virtual ~IResolver() = default;
};

/// A resolver that borrows the first five arguments. While it lives, every event about components
/// makes `table` send its rebind notices.
BVG_EXPORT std::unique_ptr<IResolver> CreateResolver(
    searchspace::ISearchSpace const& search_space,
    GantroComponents::IComponentRegistry const& registry,
    GantroComponents::ISearchableComponentFactory const& components, IGObjectSystem& object_system,
    IGantroFunctionTable& table, boost::shared_ptr<velmar::msg_svc::eventmgr::EventMgr> events);

/// The component that claims the folder of the function's module.
BVG_EXPORT boost::optional<GantroComponents::ComponentRangeIdentifier> GetClaimingComponent(
    Gfh_GANTRO_fn const& function, GantroComponents::IComponentRegistry const& registry);

class Resolver;

/// Collects the functions of one name, at most one from each context that it is shown.
///
/// It serves one search on the dispatcher's thread, and borrows its collaborators and the handles.
class BVG_EXPORT FunctionHandleResolvingVisitor
    : public GantroComponents::ISearchableComponentVisitor {
public:
    using LookupContext = IGObjectSystem::LookupContext;

    FunctionHandleResolvingVisitor(std::u16string name, IGObjectSystem& object_system,
                                   IGantroFunctionTable& table);

    int SearchInContextImpl(LookupContext const& context) override;
    /// The one function found so far, or null. Raises MultipleSymbolDefinitionsFound for several.
    virtual Gfh_GANTRO_fn* GetResult() const;

private:
    PathManagement::PathPtr GetPathToSearch(LookupContext const& context) const;
    int LookupSymbolsOnPath(LookupContext const& context);
    int SearchInPathContext();
    bool AddFunctionToResultsIfNotNull(Gfh_GANTRO_fn* function);

    // The resolver watches the results while host code runs.
    friend class Resolver;

    std::u16string name_;
    IGObjectSystem& object_system_;
    IGantroFunctionTable& table_;
    std::vector<Gfh_GANTRO_fn*> results_;
};

/// One step of a search found a name more than once. The handles are borrowed.
class BVG_EXPORT MultipleSymbolDefinitionsFound
    : public velmar::core::except::Exception<velmar::core::except::IInternalException,
                                             std::exception, void> {
public:
    explicit MultipleSymbolDefinitionsFound(std::vector<Gfh_GANTRO_fn*> duplicates)
        : duplicates_(std::move(duplicates)) {}

    std::vector<Gfh_GANTRO_fn*> GetDuplicateSymbols() const { return duplicates_; }

    MultipleSymbolDefinitionsFound* clone() const override;
    [[noreturn]] void rethrow() const override;

private:
    std::vector<Gfh_GANTRO_fn*> duplicates_;
};

[[noreturn]] BVG_EXPORT void ThrowConflictingFunctionDefinitionsError(
    std::u16string const& name, std::vector<Gfh_GANTRO_fn*> const& duplicates);
[[noreturn]] BVG_EXPORT void ThrowUnresolvedDependencyError(std::u16string const& name,
                                                            std::u16string const& missing_component,
                                                            std::u16string const& dependent);

}  // namespace Brennvik::Dispatcher
