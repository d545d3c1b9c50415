// The one function that the search path and the registered handles offer for a name.
#include <optional>
#include <utility>

#include "dispatcher/FuncidxTuple.hpp"
#include "dispatcher/FunctionCollector.hpp"
#include "dispatcher/handle_watch.hpp"

Gfh_GANTRO_fn* Gdispatcher::helper_for_lookup_T(int funcidx) {
    FuncidxTuple& record = RecordOf(*this, funcidx);
    // The class system can come to know a dotted name without any event that reaches its record.
    if (record.singleton_valid && (record.singleton || !record.is_dotted)) return record.singleton;

    Gfh_GANTRO_fn* const function = build_singleton(funcidx, GetCurrentPath());
    // A file's events reach only the record of its bare name, never that of "folder/name".
    if (caching && record.unicode_name.find(u'/') == std::u16string::npos) {
        record.singleton = function;
        record.singleton_valid = true;
    }
    return function;
}

namespace {

/// The first candidate of the name's letter case, else the first at all; none when the test of
/// letter case, which may call a file kind, deleted a handle or module meanwhile.
std::optional<Gfh_GANTRO_fn*> ChooseBestCase(Gdispatcher& dispatcher,
                                             FunctionCollector::Handles const& handles,
                                             int funcidx) {
    DeletionWatch const watch;
    Gfh_GANTRO_fn* first = nullptr;
    for (Gfh_GANTRO_fn* const function : handles) {
        if (!function) continue;
        bool const exact = dispatcher.GetBestCaseMatch(function, funcidx) == function;
        if (watch.SawDeletion()) return std::nullopt;
        if (exact) return function;
        if (!first) first = function;
    }
    return first;
}

}  // namespace

Gfh_GANTRO_fn* Gdispatcher::build_singleton(int funcidx, std::shared_ptr<IPath const> path) {
    using Policy = FunctionCollector::Policy;
    for (;; path = GetCurrentPath()) {
        FunctionCollector::Handles handles;
        FunctionCollector::Paths paths;
        FunctionCollector exact_case(this, std::move(path), funcidx, Policy::CaseSensitive);
        exact_case.Collect(handles, paths);
        if (handles.empty()) {
            FunctionCollector(this, exact_case.path(), funcidx, Policy::CaseInsensitive)
                .Collect(handles, paths);
        }
        if (auto const chosen = ChooseBestCase(*this, handles, funcidx)) return *chosen;
    }
}

Gfh_GANTRO_fn* Gdispatcher::copy_Publics(std::vector<Gfh_GANTRO_fn*>& out, int funcidx,
                                         BaseFunctionChecker const& a,
                                         BaseFunctionChecker const& b) const {
    std::size_t const first = out.size();
    for (Gfh_GANTRO_fn* const function : RecordOf(*this, funcidx).publics) {
        if (b.check(function) && a.check(function)) out.push_back(function);
    }
    return first < out.size() ? out[first] : nullptr;
}

Gfh_GANTRO_fn* Gdispatcher::__qa_copy_Builtins(std::vector<Gfh_GANTRO_fn*>& out, int funcidx,
                                               int typeidx) const {
    return copy_Publics(out, funcidx, SameTypeChecker(typeidx), BuiltinChecker());
}
