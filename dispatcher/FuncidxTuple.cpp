#include "dispatcher/FuncidxTuple.hpp"

#include <algorithm>
#include <boost/container/small_vector.hpp>
#include <utility>

#include "dispatcher/codecs.hpp"
#include "dispatcher/erase_last.hpp"
#include "dispatcher/handle_watch.hpp"

FuncidxTuple::FuncidxTuple(Gdispatcher* owner, char const* hfuncname, int index)
    : dispatcher(owner),
      name(hfuncname),
      unicode_name(gdUtf8ToUtf16(hfuncname)),
      funcidx(index),
      is_dotted(unicode_name.find(u'.') != std::u16string::npos),
      fh_error(owner, index) {
    publics.reserve(1);
}

void FuncidxTuple::AddPublic(Gfh_GANTRO_fn* function) {
    publics.push_back(function);
    ClearCaches();
    auto const outranked = std::ranges::find_if(publics, [&](Gfh_GANTRO_fn const* other) {
        return other->get_funcidx() == function->get_funcidx() &&
               other->get_typeidx() == function->get_typeidx() &&
               other->get_priority() < function->get_priority();
    });
    if (outranked != publics.end()) std::swap(*outranked, publics.back());
}

void FuncidxTuple::ErasePublic(Gfh_GANTRO_fn* function) {
    EraseLast(publics, function);
    ClearCaches();
}

void FuncidxTuple::SetVolatile(bool value) {
    is_volatile = value;
    if (!dispatcher->use_refresh_notification) NotifyRebindOfCachedHandles();
}

void FuncidxTuple::NotifyRebindOfCachedHandles() {
    // The hook may look names up, clear this cache or delete handles, so it is fed from a copy.
    // What a hook deletes before its turn is null in the copy.
    boost::container::small_vector<Gfh_GANTRO_fn*, 4> handles;
    for (auto const& [key, function] : dispatch_cache) handles.push_back(function);
    ListWatch const watch(handles);
    for (Gfh_GANTRO_fn* const function : handles) {
        if (function) dispatcher->path_notification->function_rebind_notification(function);
    }
}

void FuncidxTuple::ClearCaches() {
    dispatch_cache.clear();
    singleton = nullptr;
    singleton_valid = false;
    is_volatile = false;
    which_all_marker = kNotAsked;
}

void FuncidxTuple::Forget(Gfh_GANTRO_fn const* function) noexcept {
    std::erase_if(dispatch_cache,
                  [function](auto const& entry) { return entry.second == function; });
    if (singleton == function) {
        singleton = nullptr;
        singleton_valid = false;
    }
    // A host may have registered it more than once.
    if (std::erase(publics, function) != 0) ClearCaches();
}
