// The commands that go through every loaded function.
#include <algorithm>
#include <array>

#include "builtin/text_arguments.hpp"
#include "dispatcher/codecs.hpp"
#include "dispatcher/current_dispatcher.hpp"
#include "dispatcher/handle_watch.hpp"
#include "dispatcher/scopes.hpp"
#include "g_dispatcher2/Glm_GANTRO_fn_impl.hpp"
#include "g_dispatcher2/commands.hpp"

namespace {

using Names = std::vector<std::u16string>;

/// The kind of module that each output of gdInMem lists.
constexpr std::array kListedKinds = {FunctionType_CodeFile, FunctionType_Gex,
                                     FunctionType_Redirect};

/// Leaves out a function without a file.
void gdAppendModuleName(Names& names, Gfh_GANTRO_fn const& function, bool complete) {
    Glm_GANTRO_fn const& module = *function.get_LoadModule();
    std::u16string name;
    if (complete) {
        if (module.is_file()) name = module.get_hFullPath();
    } else if (char const* partial_name = function.get_partial_name()) {
        name = gdUtf8ToUtf16(partial_name);
    }
    if (!gdIsFilelessPath(name.c_str())) names.push_back(std::move(name));
}

/// The class system may delete handles and modules, so each is read from a copy, in which what goes
/// is null.
void AppendConstructors(Names& names, Gdispatcher const& dispatcher, Glm_GANTRO_fn const& module) {
    auto const& handles = module.get_FunctionHandles();
    std::vector<Gfh_GANTRO_fn*> functions(handles.begin(), handles.end());
    ListWatch const watch(functions);
    for (Gfh_GANTRO_fn* const& function : functions) {
        if (!function) continue;
        bool const is_class = dispatcher.object_system->IsClassType(function->get_typeidx());
        if (is_class && function && function->is_static()) {
            gdAppendModuleName(names, *function, false);
        }
    }
}

Names ListLoaded(Gdispatcher const& dispatcher, GANTRO_FunctionType kind, bool complete) {
    Names names;
    std::vector<Glm_GANTRO_fn*> modules = dispatcher.load_modules;
    ListWatch const watch(modules);
    for (Glm_GANTRO_fn* const& module : modules) {
        if (!module) continue;
        if (module->get_FunctionType() != kind || !module->is_loaded()) continue;
        if (kind == FunctionType_Redirect) {
            AppendConstructors(names, dispatcher, *module);
        } else if (Gfh_GANTRO_fn const* main_function = module->get_FunctionHandle()) {
            gdAppendModuleName(names, *main_function, complete);
        }
    }
    return names;
}

gxArray_tag* CreateColumn(Names const& names) {
    Gprotected_gxArray column(gxCreateCellMatrix(names.size(), 1));
    for (std::size_t i = 0; i < names.size(); ++i) {
        gxSetCell(column.get(), i, gxCreateString(names[i]));
    }
    return column.release();
}

/// False for an argument that is no text.
bool IsLoaded(Gdispatcher& dispatcher, gxArray_tag const* name) {
    if (!Brennvik::String::isScalarText(name, false, true)) return false;
    int const funcidx = dispatcher.set_sfuncname_to_funcidx(
        std::u16string(gdGetStringArgument(name, false)).c_str());
    CachingOffScope const caching_off(dispatcher);
    gxArray_tag** const no_arguments = nullptr;
    Gfh_GANTRO_fn const* function =
        dispatcher.lookup(nullptr, funcidx, 0, no_arguments, Gdispatcher::Defer)->as_gantro_fn();
    return function && function->get_LoadModule()->is_loaded();
}

}  // namespace

void gdInMem(int nout, gxArray_tag** outs, int nin, gxArray_tag** ins) {
    gdCheckArity(nout, kListedKinds.size(), nin, 0, 2);
    bool complete = false;
    for (int i = 0; i < nin; ++i) {
        std::u16string_view const option = gdGetStringArgument(ins[i], false);
        if (option == u"-completenames") complete = true;
        if (option == u"-isloaded") {
            outs[0] =
                gxCreateLogicalScalar(i + 1 < nin && gdAskCurrentDispatcher(IsLoaded, ins[i + 1]));
            return;
        }
    }
    for (int i = 0; i < std::max(nout, 1); ++i) {
        outs[i] = CreateColumn(gdAskCurrentDispatcher(ListLoaded, kListedKinds[i], complete));
    }
}

void gdClearRUVOProcessed(int nout, gxArray_tag** /*outs*/, int nin,
                          gxArray_tag const* const* /*ins*/) {
    gdCheckArity(nout, 0, nin, 0, 0);
    for (Glm_GANTRO_fn const* module : gdCurrentModules()) {
        for (Gfh_GANTRO_fn* function : module->get_FunctionHandles()) {
            function->setRUVOProcessed(false);
        }
    }
}
