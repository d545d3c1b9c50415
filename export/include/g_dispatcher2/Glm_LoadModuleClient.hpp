#pragma once

#include <memory>

#include "platform/interfaces/load_module.hpp"

/// Remembers a module without owning it, and forgets it as soon as the module unloads or goes.
///
/// The host owns it in any way it likes, and uses it on the thread of the module's dispatcher.
class BVG_EXPORT Glm_LoadModuleClient : public IGlmUnloadEventListener {
public:
    /// `module` may be null, here and in registerLoadModule.
    explicit Glm_LoadModuleClient(Glm_GANTRO_fn* module);
    Glm_LoadModuleClient(Glm_LoadModuleClient const&) = delete;
    Glm_LoadModuleClient& operator=(Glm_LoadModuleClient const&) = delete;
    ~Glm_LoadModuleClient() override;

    Glm_GANTRO_fn* get_LoadModule() const { return module_; }
    void registerLoadModule(Glm_GANTRO_fn* module);
    void releaseLoadModule();

    void lmUnloaded() override { module_ = nullptr; }
    void lmReleased() override { module_ = nullptr; }

private:
    class LMClientListener;

    Glm_GANTRO_fn* module_ = nullptr;
    std::shared_ptr<LMClientListener> listener_;
};
