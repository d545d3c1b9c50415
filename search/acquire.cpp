// Getting hold of a function by its bare name.
#include "dispatcher/codecs.hpp"
#include "dispatcher/current_dispatcher.hpp"
#include "dispatcher/names.hpp"
#include "dispatcher/scopes.hpp"
#include "g_dispatcher2/function_api.hpp"
#include "search/folder_search.hpp"

namespace {

/// A search interns what it finds into the current dispatcher's table, so the dispatcher searched
/// for is made current for it. Outside an active context it cannot be, and nothing is found.
template <class Place>
Gfh_GANTRO_fn* AcquireIn(Gdispatcher& dispatcher, Place const& place, std::u16string const& name) {
    CurrentDispatcherScope const searching(&dispatcher);
    if (Gdispatcher::getDispatcher() != &dispatcher) return nullptr;
    return gdSearchFolderForFunction(dispatcher, place, *dispatcher.GetExtensionStrings(), name);
}

}  // namespace

Gfh_GANTRO_fn* qa_gdAcquireGantroFunction_helper(Gdispatcher* dispatcher, char const* name) {
    if (!name) return nullptr;
    int const funcidx = IndexOf(*dispatcher, name);
    gxArray_tag** const no_arguments = nullptr;
    return dispatcher->lookup(nullptr, funcidx, 0, no_arguments, Gdispatcher::Throw)
        ->as_gantro_fn();
}

Gfh_GANTRO_fn* gdAcquireGantroFunction(char const* name) {
    if (!name) return nullptr;
    RefuseEmptyName(name);
    Gfh_GANTRO_fn* function = gdAskCurrentDispatcher([name](Gdispatcher& dispatcher) {
        return qa_gdAcquireGantroFunction_helper(&dispatcher, name);
    });
    if (function) gdLockFunction(function);
    return function;
}

Gfh_GANTRO_fn* gdAcquireGantroFunction(char16_t const* name) {
    return name ? gdAcquireGantroFunction(gdUtf16ToUtf8(name).c_str()) : nullptr;
}

Gfh_GANTRO_fn* gdAcquireGantroFunctionInDir(Gdispatcher* dispatcher,
                                            Brennvik::PathManagement::PathEntryPtr const& entry,
                                            std::u16string const& name) {
    return AcquireIn(*dispatcher, entry, name);
}

Gfh_GANTRO_fn* gdAcquireGantroFunctionInPath(Gdispatcher* dispatcher,
                                             Brennvik::PathManagement::IPath const& path,
                                             std::u16string const& name) {
    return AcquireIn(*dispatcher, path, name);
}
