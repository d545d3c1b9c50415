// Bundles: shared libraries with a manifest. A bundle is NAME.so with NAME.json beside it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/bundles/bundle_entry.hpp"

namespace cppmicroservices {

class AnyMap;

/// Stands for one service of a bundle.
struct ServiceReference {
    ServiceFactory factory;  ///< null when the bundle's library cannot be opened
};

class BVG_EXPORT BundleContext {
public:
    /// A new service object at every call; null, with the reason in ktLastLibraryError, when none
    /// can be made.
    std::shared_ptr<InterfaceMap const> GetService(ServiceReference const& reference) const;
};

/// Copies of a bundle share its description, which never changes; any thread may use them.
class BVG_EXPORT Bundle {
public:
    /// `location` is the path of the library.
    Bundle(std::string symbolic_name, std::string location, AnyMap headers);

    /// Counted from 1, in the order of installation in the process.
    std::int64_t GetBundleId() const;
    std::string const& GetSymbolicName() const;
    std::string const& GetLocation() const;
    /// The manifest.
    AnyMap const& GetHeaders() const;
    BundleContext GetBundleContext() const { return {}; }

    /// Opens the library, which then stays open until the process ends. One that cannot be opened,
    /// or is no bundle's, has a single reference that yields no service.
    std::vector<ServiceReference> GetRegisteredServices() const;

private:
    struct Description;
    std::shared_ptr<Description const> description_;
};

/// Empty when the service does not offer `Interface`.
template <class Interface>
std::shared_ptr<Interface> ExtractInterface(std::shared_ptr<InterfaceMap const> const& service) {
    auto const found = service->find(InterfaceId<Interface>());
    return found == service->end() ? nullptr : std::static_pointer_cast<Interface>(found->second);
}

}  // namespace cppmicroservices

/// Why the calling thread's last request for a bundle's services failed; empty when it did not.
BVG_EXPORT std::string ktLastLibraryError();
