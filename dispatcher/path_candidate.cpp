// The one function that the search path and the registered handles offer for a name.
#include <optional>
#include <utility>

#include "dispatcher/FuncidxTuple.hpp"
#include "dispatcher/FunctionCollector.hpp"
#include "dispatcher/handle_watch.hpp"
#include "dispatcher/kept_handles.hpp"

Gfh_GANTRO_fn* Gdispatcher::helper_for_lookup_T(int funcidx) {
    FuncidxTuple& record = RecordOf(*this, funcidx);
    // The class system can come to know a dotted name without any event that reaches its record.
    if (record.singleton_valid && (record.singleton || !record.is_dotted)) return record.singleton;

    Gfh_GANTRO_fn* const function = build_singleton(funcidx, GetCurrentPath());
    // A file's events reach only the record of its bare name, never that of "folder/name".
    if (caching && record.unicode_name.find(u'/') == std::u16string::npos &&
        (!function || gdKeptHandles::MayKeep(*this, funcidx, *function))) {
        record.singleton = function;
        record.singleton_valid = true;
    }
    return function;
}

namespace {

/// The first candidate of the name's letter case, else the first at all. The test of letter case
/// may call a file kind, which may delete candidates: then none, unless `last`, which passes over
/// what went.
std::optional<Gfh_GANTRO_fn*> ChooseBestCase(Gdispatcher& dispatcher,
                                             FunctionCollector::Handles& handles, int funcidx,
                                             bool last) {
    ListWatch const watch(handles);
    for (Gfh_GANTRO_fn* const& function : handles) {
        Gfh_GANTRO_fn* const candidate = function;
        if (!candidate) continue;
        bool const exact = dispatcher.GetBestCaseMatch(candidate, funcidx) == candidate;
        if (watch.lost() && !last) return std::nullopt;
        if (function && exact) return function;
    }
    // None is of the name's letter case; what went is null.
    auto const first = std::ranges::find_if(handles, [](auto const* function) { return function; });
    return first == handles.end() ? nullptr : *first;
}

}  // namespace

Gfh_GANTRO_fn* Gdispatcher::build_singleton(int funcidx, std::shared_ptr<IPath const> path) {
    using Policy = FunctionCollector::Policy;
    for (unsigned losses = 0;; ++losses, path = GetCurrentPath()) {
        FunctionCollector::Handles handles;
        FunctionCollector::Paths paths;
        FunctionCollector exact_case(this, std::move(path), funcidx, Policy::CaseSensitive);
        exact_case.Collect(handles, paths);
        if (handles.empty()) {
            FunctionCollector(this, exact_case.path(), funcidx, Policy::CaseInsensitive)
                .Collect(handles, paths);
        }
        bool const last = losses == kMaxRestartsAfterLoss;
        if (auto const chosen = ChooseBestCase(*this, handles, funcidx, last)) return *chosen;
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
