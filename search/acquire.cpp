// Getting hold of a function by its bare name.
#include "dispatcher/codecs.hpp"
#include "dispatcher/current_dispatcher.hpp"
#include "dispatcher/names.hpp"
#include "g_dispatcher2/function_api.hpp"
#include "search/folder_search.hpp"

Gfh_GANTRO_fn* qa_gdAcquireGantroFunction_helper(Gdispatcher* dispatcher, char const* name) {
    if (!name) return nullptr;
    int const funcidx = IndexOf(*dispatcher, name);
    gxArray_tag** const no_arguments = nullptr;
    return dispatcher->lookup(nullptr, funcidx, 0, no_arguments, Gdispatcher::Throw)
        ->as_gantro_fn();
}

Gfh_GANTRO_fn* gdAcquireGantroFunction(char const* name) {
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
    return gdSearchFolderForFunction(*dispatcher, entry, *dispatcher->GetExtensionStrings(), name);
}

Gfh_GANTRO_fn* gdAcquireGantroFunctionInPath(Gdispatcher* dispatcher,
                                             Brennvik::PathManagement::IPath const& path,
                                             std::u16string const& name) {
    return gdSearchFolderForFunction(*dispatcher, path, *dispatcher->GetExtensionStrings(), name);
}
