// Whether a module goes while the library waits on a hook of the host.
#pragma once

#include <boost/core/noncopyable.hpp>

class Glm_GANTRO_fn_impl;

/// Tells whether one module was destroyed while the watch stood, without ever reading it. Modules
/// are made and destroyed on their dispatcher's thread, so a watch hears of its own thread's
/// destructions. Watches nest as the scopes that hold them.
class ModuleWatch : boost::noncopyable {
public:
    explicit ModuleWatch(Glm_GANTRO_fn_impl const* module);
    ~ModuleWatch();

    bool lost() const { return lost_; }

    /// Each module's destructor calls this first.
    static void Destroying(Glm_GANTRO_fn_impl const* module) noexcept;

private:
    Glm_GANTRO_fn_impl const* module_;
    ModuleWatch* outer_;
    bool lost_ = false;
};
