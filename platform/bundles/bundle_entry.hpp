// How a bundle's shared library offers its services.
#pragma once

#include <boost/core/demangle.hpp>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/export.hpp"

namespace cppmicroservices {

/// One service object under the identifier of each interface that it offers.
using InterfaceMap = std::map<std::string, std::shared_ptr<void>>;

template <class Interface>
std::string InterfaceId() {
    return boost::core::demangle(typeid(Interface).name());
}

/// Makes a new service object.
using ServiceFactory = std::shared_ptr<InterfaceMap const> (*)();

template <class Interface, class Service>
std::shared_ptr<InterfaceMap const> MakeService() {
    std::shared_ptr<Interface> const service = std::make_shared<Service>();
    return std::make_shared<InterfaceMap const>(InterfaceMap{{InterfaceId<Interface>(), service}});
}

}  // namespace cppmicroservices

/// Every bundle defines this function, which appends the factories of its services.
extern "C" BVG_EXPORT void bvg_register_services(
    std::vector<cppmicroservices::ServiceFactory>& services);

/// Defines it for a bundle whose one service is a `Service` that offers `Interface`.
#define BVG_BUNDLE_SERVICE(Interface, Service)                                            \
    void bvg_register_services(std::vector<cppmicroservices::ServiceFactory>& services) { \
        services.push_back(&cppmicroservices::MakeService<Interface, Service>);           \
    }
