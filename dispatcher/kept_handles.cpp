#include "dispatcher/kept_handles.hpp"

#include <algorithm>
#include <cstdint>
#include <new>

#include "dispatcher/FuncidxTuple.hpp"

namespace {

std::uintptr_t AddressOf(Gfh_GANTRO_fn const* function) {
    return reinterpret_cast<std::uintptr_t>(function);
}

bool IsRegistered(FuncidxTuple const& record, Gfh_GANTRO_fn const* function) {
    return std::ranges::find(record.publics, function) != record.publics.end();
}

}  // namespace

[[gnu::cold]] bool gdKeptHandles::Mark(Gdispatcher& dispatcher, int funcidx,
                                       Gfh_GANTRO_fn& function) noexcept {
    auto* const marked = dynamic_cast<Gfh_GANTRO_fn_impl*>(&function);
    // A handle of another dispatcher forgets, when it goes, only what that one lists, and one that
    // is going has forgotten what it will.
    if (!marked || RefusalOfDerived(dispatcher, *marked) != Refusal::None) return false;
    try {
        dispatcher.kept_under_other_names.emplace(AddressOf(&function), funcidx);
    } catch (std::bad_alloc const&) {
        return false;
    }
    marked->kept_under_other_names_ = true;
    return true;
}

gdKeptHandles::Refusal gdKeptHandles::RefusalOf(Gdispatcher const& dispatcher, int funcidx,
                                                Gfh_GANTRO_fn const& function) {
    auto const* const base = dynamic_cast<Gfh_GANTRO_fn_impl const*>(&function);
    if (!base)
        return function.get_funcidx() == funcidx && !function.get_parent() ? Refusal::None
                                                                           : Refusal::Untold;
    return RefusalOfDerived(dispatcher, *base);
}

bool gdKeptHandles::MayRegister(Gdispatcher& dispatcher, int funcidx, Gfh_GANTRO_fn& function) {
    // A handle that does not derive from the base is taken off no list by its destructor.
    if (!dynamic_cast<Gfh_GANTRO_fn_impl*>(&function) ||
        !IsRegistered(RecordOf(dispatcher, funcidx), &function))
        return MayKeep(dispatcher, funcidx, function);
    return Mark(dispatcher, funcidx, function);
}

void gdKeptHandles::KeepRegistrations(Gfh_GANTRO_fn_impl& function, int former) noexcept {
    Gdispatcher& dispatcher = *function.dispatcher_;
    FuncidxTuple& record = RecordOf(dispatcher, former);
    if (!IsRegistered(record, &function) || Mark(dispatcher, former, function)) return;
    std::erase(record.publics, &function);
    record.ClearCaches();
}

void gdKeptHandles::Forget(Gfh_GANTRO_fn_impl& function) noexcept {
    Gdispatcher& dispatcher = *function.dispatcher_;
    Gfh_GANTRO_fn const* const going = &function;
    auto& table = dispatcher.kept_under_other_names;
    // Function indices begin at 1.
    auto const first = table.lower_bound({AddressOf(going), 0});
    auto last = first;
    for (; last != table.end() && last->first == AddressOf(going); ++last)
        RecordOf(dispatcher, last->second).Forget(going);
    table.erase(first, last);
}
