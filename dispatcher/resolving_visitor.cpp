// The search for one name within one lookup context.
#include <utility>

#include "g_dispatcher2/Gdispatcher.hpp"
#include "g_dispatcher2/resolver.hpp"
#include "search/folder_search.hpp"

namespace Brennvik::Dispatcher {
namespace {

using PathManagement::FilenameMatchingPolicy;

/// The class system is asked in this order.
constexpr decltype(&IGObjectSystem::FindContextFunctionA) kContextFinders[] = {
    &IGObjectSystem::FindContextFunctionC, &IGObjectSystem::FindContextFunctionA,
    &IGObjectSystem::FindContextFunctionB};

}  // namespace

FunctionHandleResolvingVisitor::FunctionHandleResolvingVisitor(std::u16string name,
                                                               IGObjectSystem& object_system,
                                                               IGantroFunctionTable& table)
    : name_(std::move(name)), object_system_(object_system), table_(table) {}

int FunctionHandleResolvingVisitor::SearchInContextImpl(LookupContext const& context) {
    if (!context) return SearchInPathContext();
    for (auto const find : kContextFinders) {
        if (AddFunctionToResultsIfNotNull((object_system_.*find)(name_, context))) return 1;
    }
    return LookupSymbolsOnPath(context);
}

Gfh_GANTRO_fn* FunctionHandleResolvingVisitor::GetResult() const {
    if (results_.size() > 1) throw MultipleSymbolDefinitionsFound(results_);
    return results_.empty() ? nullptr : results_.front();
}

PathManagement::PathPtr FunctionHandleResolvingVisitor::GetPathToSearch(
    LookupContext const& context) const {
    return context->scopes->GetPath(context->scope);
}

int FunctionHandleResolvingVisitor::LookupSymbolsOnPath(LookupContext const& context) {
    if (name_.find(u'.') != std::u16string::npos) return 0;

    auto const path = GetPathToSearch(context);
    auto const extensions = table_.GetExtensionStrings();
    for (auto const& found :
         path->Find(kPlainFolders, {name_, *extensions}, FilenameMatchingPolicy::CaseSensitive)) {
        Gfh_GANTRO_fn* const function =
            table_.create_fh_GANTRO_fn(gdFullPathOf(found.GetPathItem()).c_str());
        if (function && !table_.is_help_file(*function)) {
            return AddFunctionToResultsIfNotNull(function);
        }
    }
    return 0;
}

int FunctionHandleResolvingVisitor::SearchInPathContext() {
    Gdispatcher* const dispatcher = Gdispatcher::getDispatcher();
    int const funcidx = dispatcher ? dispatcher->get_sfuncname_to_funcidx(name_.c_str()) : 0;
    if (funcidx == 0) return 0;

    if (dispatcher->is_volatile(funcidx)) {
        dispatcher->cache_invalidate(funcidx, Gdispatcher::Silent);
    }
    Gfh_GANTRO_fn* const candidate = dispatcher->helper_for_lookup_T(funcidx);
    if (!candidate) return 0;
    // Held among the results while its letter case is weighed, which may call its file kind.
    results_.push_back(candidate);
    if (dispatcher->GetBestCaseMatch(candidate, funcidx) == candidate) return 1;
    results_.pop_back();
    return 0;
}

bool FunctionHandleResolvingVisitor::AddFunctionToResultsIfNotNull(Gfh_GANTRO_fn* function) {
    if (function) results_.push_back(function);
    return function != nullptr;
}

}  // namespace Brennvik::Dispatcher
