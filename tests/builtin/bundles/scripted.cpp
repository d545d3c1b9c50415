#include "tests/builtin/bundles/scripted.hpp"

void bvg_register_services(std::vector<cppmicroservices::ServiceFactory>& services) {
    RegisterScriptedServices(services);
}
