#include "dispatcher/resolver_errors.hpp"

#include "g_dispatcher2/messages.hpp"
#include "platform/interfaces/function_handle.hpp"
#include "platform/interfaces/load_module.hpp"

namespace Brennvik::Dispatcher {
namespace {

using velmar::core::except::Exception;

std::u16string ListDefinitions(std::vector<Gfh_GANTRO_fn*> const& functions) {
    std::u16string list;
    for (Gfh_GANTRO_fn const* function : functions) {
        // A module without a path gives an empty line.
        char16_t const* const path = function->get_LoadModule()->get_hFullPath();
        list.append(path ? path : u"").append(u"\n");
    }
    return list;
}

[[noreturn]] void ThrowConflict(std::u16string const& name, std::u16string const& definitions) {
    using Message = GANTRO::dispatcher::conflictingFunctionDefinitions;
    throw Exception<Message>(Message(name, definitions));
}

}  // namespace

MultipleSymbolDefinitionsFound* MultipleSymbolDefinitionsFound::clone() const {
    return new MultipleSymbolDefinitionsFound(*this);
}

void MultipleSymbolDefinitionsFound::rethrow() const {
    throw MultipleSymbolDefinitionsFound(*this);
}

void ThrowConflictingFunctionDefinitionsError(std::u16string const& name,
                                              std::vector<Gfh_GANTRO_fn*> const& duplicates) {
    ThrowConflict(name, ListDefinitions(duplicates));
}

void ThrowUnresolvedDependencyError(std::u16string const& name,
                                    std::u16string const& missing_component,
                                    std::u16string const& dependent) {
    using Message = GANTRO::dispatcher::unresolvedDependency;
    throw Exception<Message>(Message(name, missing_component, dependent));
}

ErrorRaiser ConflictRaiser(std::vector<Gfh_GANTRO_fn*> const& duplicates) {
    return [definitions = ListDefinitions(duplicates)](std::u16string const& name) {
        ThrowConflict(name, definitions);
    };
}

ErrorRaiser DependencyRaiser(GantroComponents::ComponentDependencyNotRegistered const& error) {
    return [missing = error.GetComponentName(),
            dependent = error.GetDependentComponentRangeIdentifier().GetName()](
               std::u16string const& name) {
        ThrowUnresolvedDependencyError(name, missing, dependent);
    };
}

}  // namespace Brennvik::Dispatcher
