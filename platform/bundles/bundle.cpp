#include "platform/bundles/bundle.hpp"

#include <atomic>
#include <dlfcn.h>
#include <mutex>

#include "platform/bundles/any.hpp"

namespace {

thread_local std::string last_library_error;

/// The library's entry point; or null, with the reason recorded.
decltype(&bvg_register_services) OpenLibrary(std::string const& location) {
    // The loader has a lock of its own, but race detectors cannot see it, and would report a
    // library's static objects. A library may open another while it initialises them.
    static std::recursive_mutex mutex;
    std::lock_guard const lock(mutex);

    void* const library = dlopen(location.c_str(), RTLD_NOW | RTLD_LOCAL);
    void* const entry = library ? dlsym(library, "bvg_register_services") : nullptr;
    char const* const reason = entry ? nullptr : dlerror();
    last_library_error = reason ? reason : "";
    return reinterpret_cast<decltype(&bvg_register_services)>(entry);
}

}  // namespace

std::string ktLastLibraryError() { return last_library_error; }

namespace cppmicroservices {

std::shared_ptr<InterfaceMap const> BundleContext::GetService(
    ServiceReference const& reference) const {
    try {
        return reference.factory ? reference.factory() : nullptr;
    } catch (std::exception const& error) {
        last_library_error = error.what();
        return nullptr;
    }
}

struct Bundle::Description {
    std::int64_t id;
    std::string symbolic_name;
    std::string location;
    AnyMap headers;
};

Bundle::Bundle(std::string symbolic_name, std::string location, AnyMap headers) {
    static std::atomic<std::int64_t> last_id = 0;
    description_ = std::make_shared<Description const>(
        Description{++last_id, std::move(symbolic_name), std::move(location), std::move(headers)});
}

std::int64_t Bundle::GetBundleId() const { return description_->id; }
std::string const& Bundle::GetSymbolicName() const { return description_->symbolic_name; }
std::string const& Bundle::GetLocation() const { return description_->location; }
AnyMap const& Bundle::GetHeaders() const { return description_->headers; }

std::vector<ServiceReference> Bundle::GetRegisteredServices() const {
    auto const register_services = OpenLibrary(GetLocation());
    if (!register_services) return {ServiceReference{nullptr}};

    std::vector<ServiceFactory> factories;
    register_services(factories);
    std::vector<ServiceReference> references;
    references.reserve(factories.size());
    for (ServiceFactory const factory : factories) references.push_back({factory});
    return references;
}

}  // namespace cppmicroservices
