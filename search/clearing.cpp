// Unloading modules: one, those of a kind or a name, or those whose file changed.
#include <boost/signals2.hpp>
#include <vector>

#include "builtin/Glm_builtin.hpp"
#include "dispatcher/codecs.hpp"
#include "dispatcher/current_dispatcher.hpp"
#include "g_dispatcher2/Gdispatcher.hpp"
#include "g_dispatcher2/Glm_file.hpp"
#include "g_dispatcher2/function_api.hpp"
#include "search/gdModuleNameMatcher.hpp"
#include "search/refresh_commands.hpp"

namespace {

using Modules = std::vector<Glm_GANTRO_fn*>;

/// Unloading one module can release another that was passed over as locked or running.
constexpr int kClearAllPasses = 3;

/// `offered` was the front of `modules` before some were deleted; makes it so again.
void ForgetDeleted(Modules& offered, Modules const& modules) {
    std::size_t living = 0;
    for (Glm_GANTRO_fn* module : offered) {
        if (living < modules.size() && modules[living] == module) offered[living++] = module;
    }
    offered.resize(living);
}

/// Clears each module that passes the test, and answers whether any could be cleared. An unload may
/// delete or make modules, so the position in the list is checked after each.
template <class Test>
bool ClearModules(Test const& test) {
    Modules const& modules = gdCurrentModules();
    Modules offered;
    offered.reserve(modules.size());
    bool cleared = false;
    while (offered.size() < modules.size()) {
        std::size_t const position = offered.size();
        Glm_GANTRO_fn* module = offered.emplace_back(modules[position]);
        if (test(*module) && module->clear()) cleared = true;
        if (position >= modules.size() || modules[position] != module) {
            ForgetDeleted(offered, modules);
        }
    }
    return cleared;
}

bool HasFilePath(Glm_GANTRO_fn const& module) {
    return module.get_hFullPath() && !gdIsFilelessPath(module.get_hFullPath());
}

void ClearAllModules() {
    for (int pass = 0; pass < kClearAllPasses; ++pass) {
        if (!ClearModules(HasFilePath)) return;
    }
}

void ClearNamed(Gdispatcher const& dispatcher, char16_t const* text) {
    if (!dispatcher.is_PartialPath(text)) return;
    gdModuleNameMatcher const matcher(text, false);
    ClearModules([&matcher](Glm_GANTRO_fn const& module) { return matcher.matches(module); });
    dispatcher.object_system->ClearClass(dispatcher.intern_name(matcher.function_name()));
}

/// A builtin library owns its package functions apart from its other handles.
void DeleteFunction(Gfh_GANTRO_fn* function) {
    auto* const library = dynamic_cast<Glm_builtin*>(function->get_LoadModule());
    auto owned = library ? library->takePackageFunction(function) : nullptr;
    if (!owned) delete function;
}

}  // namespace

bool gdClearFunction(Gfh_GANTRO_fn* function) { return function->get_LoadModule()->clear(); }

bool gdIsClear(Gfh_GANTRO_fn* function) { return !function->get_LoadModule()->is_loaded(); }

bool qa_gdDestroyFunction(Gfh_GANTRO_fn* function) {
    // The unload itself may delete the handle, alone or with its module.
    Gfh_GANTRO_fn* survivor = function;
    boost::signals2::scoped_connection const watch =
        function->add_clear_event_subscriber([&survivor] { survivor = nullptr; });
    if (!gdClearFunction(function)) return false;
    if (survivor) DeleteFunction(survivor);
    return true;
}

void gdClearFunctionsByFunctionType(GANTRO_FunctionType kind) {
    ClearModules([kind](Glm_GANTRO_fn const& module) { return module.get_FunctionType() == kind; });
}

void gdClearFunctionsByTimestamp() {
    ClearModules([](Glm_GANTRO_fn const& module) {
        return module.is_file() && module.is_loaded() && HasFilePath(module) &&
               static_cast<Glm_file const&>(module).has_timestamp_changed();
    });
}

void gdClearFunctionsByName(char16_t const* text) {
    if (!text) return ClearAllModules();
    gdAskCurrentDispatcher(ClearNamed, text);
}

void gdClearFunctionsByName(char const* text) {
    if (!text) return ClearAllModules();
    gdClearFunctionsByName(gdUtf8ToUtf16(text).c_str());
}

void gdClearOpaqueLoadModules() {
    gdAskCurrentDispatcher([](Gdispatcher& dispatcher) {
        dispatcher.PathEventAdded(Gdispatcher::OpaqueLoadModulesCleared);
        dispatcher.object_system->ClearOpaqueLoadModules();
    });
}

void gdRefreshCaches() { gdRefreshPathAndClearChanged(false); }

void gdRefreshAtPrompt() { gdRefreshPathAndClearChanged(false); }
