#include "builtin/Glm_builtin.hpp"

#include <algorithm>
#include <boost/core/noncopyable.hpp>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <utility>

#include "builtin/Gfh_builtin.hpp"
#include "builtin/diagnostics.hpp"
#include "builtin/jsonreader.hpp"
#include "builtin/thread_pool.hpp"
#include "dispatcher/scopes.hpp"
#include "g_dispatcher2/Gdispatcher.hpp"
#include "g_dispatcher2/commands.hpp"
#include "g_dispatcher2/function_api.hpp"
#include "g_dispatcher2/messages.hpp"
#include "platform/errors/catalog.hpp"
#include "platform/filesystem/pathname.hpp"
#include "platform/text/convert.hpp"

using Brennvik::builtin::IBuiltinModule;

namespace {

constexpr std::size_t kMaxSymbolLength = 79;

velmar::core::log::Logger const logger(kBuiltinLoggerName);

char16_t const* getHFullPath(Gdispatcher& dispatcher, cppmicroservices::AnyMap const& headers,
                             std::u16string const& location) {
    namespace pathname = tq::filesystem::detail;
    try {
        std::u16string const root = pathname::make_native_form(tq::filesystem::get_install_path());
        std::u16string const relative =
            tq::i18n::to_ustring(builtin_cppmicroservices_util::getPropertyValue<std::string>(
                headers, "bvbuiltin_path"));
        return dispatcher.unicode_names->insert(pathname::concatenate_pathname(root, relative));
    } catch (std::logic_error const& error) {
        FatalStop("Error getting bvbuiltin_path in " + tq::i18n::to_string(location) +
                  "Reason: " + error.what());
    }
}

std::string LoadFailureText(cppmicroservices::Bundle const& bundle, char16_t const* module_path) {
    std::string text = "Failed to load bundle #" + std::to_string(bundle.GetBundleId()) + ": " +
                       tq::i18n::to_string(module_path);
    if (char const* const install = std::getenv("BVE_INSTALL"); install && install[0] != '\0') {
        text +=
            "\nDetails: this error normally caused by library mismatch or "
            "missing from the dependency chain of the named library. "
            "\nYou can use ldd on linux or Dependency Walker on windows for investigation.";
    }
    return text;
}

/// Stops the process or, when the diagnostic switch says to carry on, fails the load.
[[noreturn]] void RefuseLibraryWithoutInterface(cppmicroservices::Bundle const& bundle) {
    std::string const text = "Error loading library " + bundle.GetLocation();
    if (tq_diag_terminate()) FatalStop(text);
    throw std::runtime_error(text);
}

/// The start-up function is found and run on the current dispatcher, or on the module's own while
/// none is current. With no active context the module's own cannot become current, but it is still
/// the one that this scope answers.
class StartUpDispatcherScope : boost::noncopyable {
public:
    explicit StartUpDispatcherScope(Gdispatcher* own) : own_(*own) {
        if (!Gdispatcher::getDispatcher()) current_.emplace(own);
    }
    Gdispatcher& dispatcher() const {
        Gdispatcher* const current = Gdispatcher::getDispatcher();
        return current ? *current : own_;
    }

private:
    Gdispatcher& own_;
    std::optional<CurrentDispatcherScope> current_;
};

/// At the dispatcher's end the first library to go empties the tables, so the rest walk nothing.
void ForgetClassesAndPackages(Gdispatcher& dispatcher, Glm_builtin const* module) {
    for (auto* table : {&dispatcher.class_modules, &dispatcher.loaded_class_modules,
                        &dispatcher.package_modules, &dispatcher.loaded_package_modules}) {
        std::erase_if(*table, [&](auto const& entry) {
            return entry.second == module || dispatcher.isBeingDestroyed();
        });
    }
}

}  // namespace

Glm_builtin::Glm_builtin(Gdispatcher* dispatcher, cppmicroservices::Bundle bundle,
                         cppmicroservices::AnyMap const& headers, std::u16string const& location)
    : Glm_GANTRO_fn_impl(dispatcher, getHFullPath(*dispatcher, headers, location)),
      bundle_(std::move(bundle)) {
    velmar::core::log::TraceScope const scope(logger, __PRETTY_FUNCTION__);
    try {
        builtin_cppmicroservices_util::readBundleInfo(headers, dispatcher, this, location);
    } catch (...) {
        FatalStop("Fatal error parsing builtin info in: " + tq::i18n::to_string(location));
    }
}

Glm_builtin::~Glm_builtin() {
    // The hooks that hear of the package functions' going must not take it for a living module.
    get_dispatcher()->erase_LoadModule(this);
    ForgetClassesAndPackages(*get_dispatcher(), this);
    get_dispatcher()->iterate_Constructors(this, Gdispatcher::kConstructorsDelete);

    // Left to the map's own order, each package function would cost a walk of the handle list.
    move_handles_last([](Gfh_GANTRO_fn const* handle) { return handle->isPackageFunction(); });
    while (!get_FunctionHandles().empty()) {
        if (!takePackageFunction(get_FunctionHandles().back())) break;
    }
}

void Glm_builtin::setModuleName(char const* name) {
    if (name && name[0] != '\0') module_name_ = get_dispatcher()->intern_name(name);
}

bool Glm_builtin::addPackageFunction(std::string const& guid,
                                     std::unique_ptr<Gfh_GANTRO_fn> function) {
    return package_functions_.try_emplace(guid, std::move(function)).second;
}

std::unique_ptr<Gfh_GANTRO_fn> Glm_builtin::takePackageFunction(Gfh_GANTRO_fn const* function) {
    auto const* const builtin = dynamic_cast<Gfh_builtin const*>(function);
    if (!builtin) return nullptr;
    auto const entry = package_functions_.find(builtin->guid());
    if (entry == package_functions_.end() || entry->second.get() != function) return nullptr;
    return std::move(package_functions_.extract(entry).mapped());
}

void Glm_builtin::load_gf() {
    AdmitLibrary(module_name_);
    trace("loading ");
    populateBuiltinFcnPtr();
    initializeLibrary();
    trace("iterating constructors: ");
    get_dispatcher()->iterate_Constructors(this, Gdispatcher::kConstructorsLoad);
    if (!rc_function_name_.empty()) {
        trace("setting up rc: ");
        setupRcFunction();
    }
    initialized_ = true;
    if (get_lock_count() < 1) increment_lock_count();
}

// A load that failed half way leaves the rest of this work to the next one. The library's code may
// delete handles of this module, so after a change to the list the walk starts again; the handles
// that have their code are passed over.
void Glm_builtin::populateBuiltinFcnPtr() {
    if (!interface_) acquireInterface();
    std::size_t at = 0;
    while (at < get_FunctionHandles().size()) at = bindHandleAt(at) ? at + 1 : 0;
}

bool Glm_builtin::bindHandleAt(std::size_t at) {
    std::vector<Gfh_GANTRO_fn*> const& handles = get_FunctionHandles();
    auto* const builtin = dynamic_cast<Gfh_builtin*>(handles[at]);
    if (!builtin || builtin->has_code()) return true;
    // After a call into the library the handle is touched only while it is still listed.
    auto const in_place = [&] { return at < handles.size() && handles[at] == builtin; };
    auto const listed = [&] {
        return in_place() || std::ranges::find(handles, builtin) != handles.end();
    };

    Brennvik::builtin::BuiltinFactory factory = builtin->factory();
    if (!factory) {
        std::string const guid = builtin->guid();
        factory = interface_->getBuiltinFactory(guid);
        if (!listed()) return false;
        if (!factory) refuseBuiltinWithoutCode(*builtin);
        builtin->set_factory(factory);
    }
    auto function = factory();
    if (!listed()) return false;
    if (!builtin->bind(std::move(function))) refuseBuiltinWithoutCode(*builtin);
    return in_place();
}

void Glm_builtin::refuseBuiltinWithoutCode(Gfh_builtin const& builtin) const {
    gxErrMsgId(GANTRO::dispatcher::loadLibrary(tq::i18n::to_ustring(
        "The library " + bundle_.GetLocation() + " has no code for the builtin " +
        builtin.get_hfuncname() + " (guid " + builtin.guid() + ")")));
}

void Glm_builtin::acquireInterface() {
    auto const services = bundle_.GetRegisteredServices();
    if (services.size() != 1) {
        std::string const text =
            "Each build module should only have one service. Error in " + bundle_.GetLocation();
        if (tq_diag_terminate()) FatalStop(text);
        if (services.empty()) throw std::runtime_error(text);
    }
    auto const service = bundle_.GetBundleContext().GetService(services.front());
    if (!service) throw std::runtime_error(LoadFailureText(bundle_, get_hFullPath()));

    interface_ = cppmicroservices::ExtractInterface<IBuiltinModule>(service);
    if (!interface_) RefuseLibraryWithoutInterface(bundle_);
}

void Glm_builtin::initializeLibrary() {
    try {
        trace("initializing: ");
        interface_->initialize(package_functions_);
    } catch (std::logic_error const& error) {
        FatalStop("Error initializing builtin module " + bundle_.GetLocation() +
                  ".\nReason: " + error.what() + "\n");
    }
}

FileModuleFactory Glm_builtin::get_pfn(char16_t const* extension) const {
    if (!interface_) RefuseLibraryWithoutInterface(bundle_);
    char16_t const* const bare_extension = extension + 1;
    if (FileModuleFactory const factory = interface_->getConstructor(bare_extension))
        return factory;

    std::string symbol = "__constructor_lm_";
    for (char16_t const unit : std::u16string_view(bare_extension)) {
        symbol += unit < 0x80 ? static_cast<char>(unit) : '?';
    }
    gxErrMsgId(GANTRO::dispatcher::findSymbolInLibrary(symbol.substr(0, kMaxSymbolLength),
                                                       get_hFullPath(), ktLastLibraryError()));
}

void Glm_builtin::setupRcFunction() {
    StartUpDispatcherScope const startup(get_dispatcher());
    CachingOffScope const caching_off(startup.dispatcher());
    Gfh_GANTRO_fn const* const function =
        gdFindFunctionFromUserSpecifiedName(rc_function_name_.c_str());
    if (!function) {
        GANTRO::dispatcher::loadLibrary const failure(tq::i18n::MessageCatalog::get_message(
            GANTRO::dispatcher::loadLibraryTextRCFileNotFound(rc_function_name_, get_hFullPath())));
        gxWarningMsgId(failure);
        gxErrMsgId(failure);
    }
    rc_funcidx_ = function->get_funcidx();
    request_post_load();
}

void Glm_builtin::PostLoadFcn() {
    // The base runs this right after the load, so the dispatcher is the one that gave the index.
    StartUpDispatcherScope const startup(get_dispatcher());
    Gprotected_gxArray const builtin(gxCreateString("evalin"));
    Gprotected_gxArray const workspace(gxCreateString("base"));
    Gprotected_gxArray const statement(
        gxCreateString(startup.dispatcher().get_hfuncname(rc_funcidx_)));
    Gprotected_gxArray const on_error(gxCreateString("lasterr"));
    gxArray_tag* ins[] = {builtin.get(), workspace.get(), statement.get(), on_error.get()};
    gxArray_tag* unasked_output = nullptr;
    gdBuiltinAsBuiltinFcn(0, &unasked_output, std::size(ins), ins);
    gxDestroyArray(unasked_output);
}

void Glm_builtin::terminate() {
    trace("terminating: ");
    if (std::exchange(initialized_, false)) interface_->terminate();
}

void Glm_builtin::unload_gf() {
    trace("unload_gf: ");
    terminate();
    get_dispatcher()->iterate_Constructors(this, Gdispatcher::kConstructorsUnload);
    rc_funcidx_ = 0;
}

void Glm_builtin::trace(char const* step) const {
    if (logger.enabled(kLogModuleSteps))
        logger.write(kLogModuleSteps, step + bundle_.GetLocation());
}
