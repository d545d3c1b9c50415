// The list of living modules, and the sweeps that unload them.
#include <algorithm>
#include <utility>

#include "builtin/Glm_builtin.hpp"
#include "dispatcher/erase_last.hpp"
#include "g_dispatcher2/Gdispatcher.hpp"

namespace {

using Modules = std::vector<Glm_GANTRO_fn*>;

enum class Builtins { Keep, Terminate };

/// Answers whether an unload took place; none does while the module's unload is already running.
bool UnloadAt(Modules const& modules, std::size_t position) {
    Glm_GANTRO_fn* const module = modules[position];
    module->unload();
    // The module may have deleted itself, and may be asked only while it is still listed.
    bool const in_place = position < modules.size() && modules[position] == module;
    return !in_place || !module->is_loaded();
}

/// Loaded modules that a sweep would unload.
std::size_t CountUnloadable(Modules const& modules) {
    return std::count_if(modules.begin(), modules.end(), [](Glm_GANTRO_fn* module) {
        return module->is_loaded() && module->get_FunctionType() != FunctionType_Builtin;
    });
}

/// How many passes of a sweep may end with no fewer modules to unload than the pass before; then
/// unloads that load each other again on every pass leave one of them loaded.
constexpr int kMaxPassesWithoutProgress = 16;

/// A pass that unloaded something starts another, since an unload may load, make or delete other
/// modules; this repeats until a pass changes nothing, or until too many passes made no progress.
void Sweep(Modules const& modules, Builtins builtins) {
    bool changed = true;
    std::size_t left = CountUnloadable(modules);
    for (int stalled = 0; changed && stalled < kMaxPassesWithoutProgress;) {
        changed = false;
        for (std::size_t i = 0; i < modules.size(); ++i) {
            if (!modules[i]->is_loaded()) continue;
            if (modules[i]->get_FunctionType() != FunctionType_Builtin) {
                changed |= UnloadAt(modules, i);
            } else if (builtins == Builtins::Terminate) {
                if (auto* library = dynamic_cast<Glm_builtin*>(modules[i])) library->cleanup();
            }
        }
        std::size_t const before = std::exchange(left, CountUnloadable(modules));
        if (left >= before) ++stalled;
    }
}

}  // namespace

void Gdispatcher::add_LoadModules(Glm_GANTRO_fn* module) { load_modules.push_back(module); }

void Gdispatcher::erase_LoadModule(Glm_GANTRO_fn* module) { EraseLast(load_modules, module); }

void Gdispatcher::cleanupNonBuiltinFcns() { Sweep(load_modules, Builtins::Keep); }

void Gdispatcher::cleanupAllFcns() { Sweep(load_modules, Builtins::Terminate); }
