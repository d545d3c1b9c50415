// Reading, filling and dropping what is cached for a name.
#include "dispatcher/FuncidxTuple.hpp"
#include "dispatcher/host_errors.hpp"
#include "dispatcher/kept_handles.hpp"
#include "dispatcher/names.hpp"

namespace {

/// By position, since a host hook that `visit` reaches may intern another alias.
template <class Visit>
void ForNameAndAliases(Gdispatcher const& dispatcher, int funcidx, Visit visit) {
    visit(funcidx);
    std::vector<int> const& aliases = RecordOf(dispatcher, funcidx).aliases;
    for (std::size_t i = 0; i < aliases.size(); ++i) visit(aliases[i]);
}

}  // namespace

Gfh_GANTRO_fn* Gdispatcher::cache_lookup(int funcidx, GArgumentTypeIndexes const& key) const {
    return RecordOf(*this, funcidx).CachedHandle(key);
}

void Gdispatcher::cache_add(int funcidx, GArgumentTypeIndexes const& key, Gfh_GANTRO_fn* function) {
    if (caching && (!function || gdKeptHandles::MayKeep(*this, funcidx, *function)))
        RecordOf(*this, funcidx).dispatch_cache.try_emplace(key, function);
}

void Gdispatcher::cache_invalidate(int funcidx, ForcingFunctionRebindNotification mode) {
    FuncidxTuple& record = RecordOf(*this, funcidx);
    if (mode == Silent) return record.ClearCaches();
    NotifyAndChange([&] { record.NotifyRebindOfCachedHandles(); }, [&] { record.ClearCaches(); });
}

void Gdispatcher::clear_FuncidxTuple(int funcidx, ForcingFunctionRebindNotification mode) {
    try {
        ForNameAndAliases(*this, funcidx, [&](int each) { cache_invalidate(each, mode); });
    } catch (...) {
        // Only the host's hook can fail, and that must not leave a stale function to be run.
        clear_FuncidxTuple(funcidx, Silent);
        throw;
    }
}

void Gdispatcher::clear_FuncidxTuple(char const* name) {
    clear_FuncidxTuple(IndexOf(*this, name ? name : ""), Silent);
}

void Gdispatcher::clear_FuncidxTuples(ForcingFunctionRebindNotification mode) {
    try {
        for (int funcidx = 1; funcidx <= std::ssize(funcidx_tuples); ++funcidx) {
            clear_FuncidxTuple(funcidx, mode);
        }
    } catch (...) {
        clear_FuncidxTuples(Silent);
        throw;
    }
}

bool Gdispatcher::is_volatile(int funcidx) const { return RecordOf(*this, funcidx).is_volatile; }

void Gdispatcher::set_volatile(int funcidx) { RecordOf(*this, funcidx).SetVolatile(true); }

void Gdispatcher::set_FuncidxTuple_volatile(int funcidx) {
    // All are marked before the host hears of any, since its hook may fail.
    ForNameAndAliases(*this, funcidx, [&](int each) { RecordOf(*this, each).is_volatile = true; });
    ForNameAndAliases(*this, funcidx, [&](int each) { set_volatile(each); });
}

void Gdispatcher::set_FuncidxTuple_volatile(char const* name) {
    set_FuncidxTuple_volatile(IndexOf(*this, name ? name : ""));
}
