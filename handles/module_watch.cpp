#include "handles/module_watch.hpp"

namespace {

thread_local ModuleWatch* innermost = nullptr;

}  // namespace

ModuleWatch::ModuleWatch(Glm_GANTRO_fn_impl const* module) : module_(module), outer_(innermost) {
    innermost = this;
}

ModuleWatch::~ModuleWatch() { innermost = outer_; }

void ModuleWatch::Destroying(Glm_GANTRO_fn_impl const* module) noexcept {
    for (ModuleWatch* watch = innermost; watch; watch = watch->outer_) {
        if (watch->module_ == module) watch->lost_ = true;
    }
}
