#include "g_dispatcher2/Glm_LoadModuleClient.hpp"

#include <utility>

/// Stands in for the client, since a module can hold only shared listeners.
class Glm_LoadModuleClient::LMClientListener final : public IGlmUnloadEventListener {
public:
    explicit LMClientListener(Glm_LoadModuleClient* client) : client_(client) {}

    /// A module that has begun to send its notices still holds the listener after its withdrawal.
    void disconnect() { client_ = nullptr; }

    void lmUnloaded() override {
        if (client_) client_->lmUnloaded();
    }
    void lmReleased() override {
        if (client_) client_->lmReleased();
    }

private:
    Glm_LoadModuleClient* client_;
};

Glm_LoadModuleClient::Glm_LoadModuleClient(Glm_GANTRO_fn* module) { registerLoadModule(module); }

Glm_LoadModuleClient::~Glm_LoadModuleClient() { releaseLoadModule(); }

void Glm_LoadModuleClient::registerLoadModule(Glm_GANTRO_fn* module) {
    if (module == module_) return;
    releaseLoadModule();
    if (module) {
        listener_ = std::make_shared<LMClientListener>(this);
        module->addListener(listener_.get());
    }
    module_ = module;
}

void Glm_LoadModuleClient::releaseLoadModule() {
    Glm_GANTRO_fn* const module = std::exchange(module_, nullptr);
    if (!module) return;
    listener_->disconnect();
    module->removeListener(listener_.get());
    listener_.reset();
}
