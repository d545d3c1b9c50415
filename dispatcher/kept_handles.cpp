#include "dispatcher/kept_handles.hpp"

#include <algorithm>
#include <new>

#include "dispatcher/FuncidxTuple.hpp"

[[gnu::cold]] bool gdKeptHandles::Mark(Gdispatcher& dispatcher, int funcidx,
                                       Gfh_GANTRO_fn& function) noexcept {
    auto* const marked = dynamic_cast<Gfh_GANTRO_fn_impl*>(&function);
    if (!marked) return false;
    auto& table = dispatcher.kept_under_other_names;
    auto const [first, last] = table.equal_range(&function);
    bool const listed =
        std::any_of(first, last, [funcidx](auto const& kept) { return kept.second == funcidx; });
    if (!listed) {
        try {
            table.emplace(&function, funcidx);
        } catch (std::bad_alloc const&) {
            return false;
        }
    }
    marked->kept_under_other_names_ = true;
    return true;
}

void gdKeptHandles::Forget(Gfh_GANTRO_fn_impl& function) noexcept {
    Gdispatcher& dispatcher = *function.dispatcher_;
    Gfh_GANTRO_fn const* const going = &function;
    auto& table = dispatcher.kept_under_other_names;
    auto const [first, last] = table.equal_range(going);
    for (auto kept = first; kept != last; ++kept) RecordOf(dispatcher, kept->second).Forget(going);
    table.erase(first, last);
}
