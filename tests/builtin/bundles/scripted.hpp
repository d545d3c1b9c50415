#pragma once

#include "platform/bundles/bundle_entry.hpp"

/// The test program defines this, and so decides what the scripted bundle offers.
extern "C" BVG_EXPORT void RegisterScriptedServices(
    std::vector<cppmicroservices::ServiceFactory>& services);
