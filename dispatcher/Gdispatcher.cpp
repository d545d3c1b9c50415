// Construction, configuration and teardown of a dispatcher.
#include "g_dispatcher2/Gdispatcher.hpp"

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <utility>

#include "builtin/registry_file_utils.hpp"
#include "dispatcher/BuiltinFolderTable.hpp"
#include "dispatcher/ExtensionConstructor.hpp"
#include "dispatcher/FuncidxTuple.hpp"
#include "dispatcher/current_dispatcher.hpp"
#include "dispatcher/host_errors.hpp"
#include "dispatcher/names.hpp"
#include "dispatcher/opaque_class.hpp"
#include "g_dispatcher2/Gfh_GANTRO_fn_impl.hpp"
#include "g_dispatcher2/call_frame.hpp"
#include "platform/components/components.hpp"
#include "platform/diagnostics/terminate.hpp"
#include "platform/filesystem/pathname.hpp"
#include "platform/search_path/path_manager.hpp"
#include "search/Gpathctx.hpp"

namespace {

namespace components = Brennvik::GantroComponents;
namespace paths = Brennvik::PathManagement;

constexpr std::size_t kNameTableBuckets = 509;
constexpr std::size_t kUnitTestNameSlots = 103;
constexpr std::size_t kReservedEntries = 1024;
constexpr std::size_t kReservedExtensions = 16;

std::atomic<std::int64_t> instance_counter{0};

std::u16string InstalledFolder(std::initializer_list<std::u16string_view> names) {
    namespace fs = tq::filesystem;
    std::u16string folder = fs::detail::make_native_form(fs::get_install_path());
    for (std::u16string_view name : names) folder = fs::detail::concatenate_pathname(folder, name);
    return folder;
}

void ReserveTables(Gdispatcher& dispatcher) {
    auto const scale = static_cast<std::size_t>(dispatcher.table_size_class);
    dispatcher.load_modules.reserve(kReservedEntries * scale);
    dispatcher.funcidx_tuples.reserve(kReservedEntries * scale);
    dispatcher.refresh_funcidxs.reserve(kReservedEntries * scale);
    dispatcher.refresh_typeidxs.reserve(kReservedEntries * scale);
    dispatcher.extensions.reserve(kReservedExtensions * scale);
    dispatcher.extension_constructors.reserve(kReservedExtensions * scale);
}

void SetUpTestServices(Gdispatcher::EventMgrPtr const& events) {
    auto const registry =
        components::CreateAndSetComponentRegistry(events, paths::GetCurrentPathFactory());
    paths::SetMainSearchPathManager(paths::CreateMainSearchPathManager(
        events, registry, components::CreateSearchableComponentFactory(registry)));
}

/// The scopes of code that runs in no function, and the class context that it runs in.
void CreateOutermostScopes(Gdispatcher& dispatcher) {
    auto* const module = new Glm_GANTRO_fn_impl(
        &dispatcher, dispatcher.unicode_names->insert(u"__synthetic_load_module__"));
    auto const create_scope = [&](std::string_view name) {
        return new Gfh_GANTRO_fn_impl(&dispatcher, module, nullptr, IndexOf(dispatcher, name), 0,
                                      false, false, false, 0);
    };
    dispatcher.base_function = create_scope("__base_function");
    dispatcher.empty_context_function = create_scope("__empty_context_function");
    dispatcher.base_class_context_tracker = new ClassContextTracker(0, false, &dispatcher);
}

/// Newest first. An unload may delete its own module, or make or delete others.
void DeleteModules(Gdispatcher const& dispatcher) {
    std::vector<Glm_GANTRO_fn*> const& modules = dispatcher.load_modules;
    while (!modules.empty()) {
        Glm_GANTRO_fn* const last = modules.back();
        RunTeardownStep(dispatcher, [last] { last->unload(); });
        if (!modules.empty() && modules.back() == last) delete last;
    }
}

template <class Record>
void DeleteRecords(std::vector<Record*>& records) {
    for (; !records.empty(); records.pop_back()) delete records.back();
}

}  // namespace

Gdispatcher::Gdispatcher(IGObjectSystem& classes, EventMgrPtr events)
    : object_system(&classes),
      event_manager(std::move(events)),
      funcname_table(kNameTableBuckets, &name_nodes) {
    addRUVOableRoot(
        velmar::storage::vfs::CanonicalAbsoluteIRI(paths::GetIRIFromString(InstalledFolder({}))));
}

Gdispatcher::Gdispatcher(IGObjectSystem& classes, EventMgrPtr events,
                         char16_t const** /*excluded_bundles*/, char16_t const* toolbox_folder,
                         _namehash_context* names, char16_t const* /*platform_folder*/,
                         gdLogging* function_logger)
    : Gdispatcher(classes, std::move(events)) {
    namehash_context = names;
    std::u16string const default_toolbox = InstalledFolder({u"toolbox"});
    constructor_helper(toolbox_folder ? toolbox_folder : default_toolbox.c_str(), &gdpnDefault,
                       function_logger ? function_logger : &gdlogDefault);
}

Gdispatcher::Gdispatcher(IGObjectSystem& classes, gdLogging* function_logger, bool parse_probe)
    : Gdispatcher(classes, gnutil::eventmgr::createLocalEventMgr()) {
    table_size_class = 0;
    use_refresh_notification = gdpnDefault.use_refresh_notification;
    kt_initialize_namehash(&own_namehash_context, kUnitTestNameSlots);
    namehash_context = &own_namehash_context;
    constructor_helper(nullptr, &gdpnDefault, function_logger ? function_logger : &gdlogDefault);

    SetUpTestServices(event_manager);
    ConfigureGCOSAndBuiltin(nullptr, InstalledFolder({u"bin", u"tarvix64"}).c_str());
    if (parse_probe && qa_parse_gprobe_xml() < 1 && tq_diag_terminate()) {
        velmar::core::diag::terminate(
            "qa_parse_gprobe_xml() >= 1", "dispatcher/Gdispatcher", 662,
            "Gdispatcher::Gdispatcher(Gobject_system&, gdLogging*, bool)");
    }
    toolbox_roots.push_back(unicode_names->insert(
        InstalledFolder({u"src", u"g_dispatcher2", u"unittest", u"toolbox"})));
}

void Gdispatcher::constructor_helper(char16_t const* toolbox_folder,
                                     gdPathNotification* notification, gdLogging* function_logger) {
    instance_id = static_cast<int>(instance_counter++);
    logger = function_logger;
    path_notification = notification;
    pathctx = new Gpathctx(this, event_manager,
                           [this](auto const& send_rest) { PathEventFailed(send_rest); });
    path_factory = paths::GetCurrentPathFactory();
    extensions.push_back(nullptr);
    unicode_names = &PathContextOf(*this).unicode_names();
    ReserveTables(*this);
    if (toolbox_folder) toolbox_roots.push_back(unicode_names->insert(toolbox_folder));
    builtin_folders = new BuiltinFolderTable;
    builtin_file_name = unicode_names->insert(u"GANTRO built-in function");
    register_operators();
}

void Gdispatcher::ConfigureGCOSAndBuiltin(char16_t const** excluded_bundles,
                                          char16_t const* platform_folder) {
    std::u16string const default_folder = InstalledFolder({u"bin"});
    if (!getDispatcher()) setDispatcher(this);
    object_system->AttachDispatcher(this);
    // They stand already when a configuration that failed is tried again.
    if (!base_class_context_tracker) CreateOutermostScopes(*this);

    ReadBuiltinRegistries(*this, platform_folder ? platform_folder : default_folder.c_str(),
                          excluded_bundles);
    feval_funcidx = IndexOf(*this, "feval");
    unknown_funcidx = IndexOf(*this, "unknown");
    builtin_funcidx = IndexOf(*this, "builtin");
    RegisterDispatcherOpaqueClass();

    breakpoint_stop_callback = [](std::string const&, bool) {};
    nan_inf_check_callback = [](int, gxArray_tag**) { return false; };
}

Gdispatcher::~Gdispatcher() {
    being_destroyed = true;
    logger = &gdlogDefault;
    if (path_notification != &gdpnDefault) delete std::exchange(path_notification, &gdpnDefault);

    RunTeardownStep(*this, [this] { cleanupAllFcns(); });
    RunTeardownStep(*this, [this] { object_system->DetachDispatcher(); });
    DeleteModules(*this);

    DeleteRecords(funcidx_tuples);
    DeleteRecords(extension_constructors);
    delete builtin_folders;
    if (namehash_context == &own_namehash_context) kt_clear_namehash(namehash_context);
    delete pathctx;
    delete base_class_context_tracker;
    LeaveEveryContext(*this);
}

std::unique_ptr<Gdispatcher> Brennvik::Dispatcher::CreateShippingDispatcherForUnitTest(
    IGObjectSystem& object_system, Gdispatcher::EventMgrPtr event_manager,
    char16_t const** excluded_bundles, char16_t const* toolbox_folder,
    _namehash_context* namehash_context, char16_t const* platform_folder, gdLogging* logger) {
    auto dispatcher =
        std::make_unique<Gdispatcher>(object_system, event_manager, excluded_bundles,
                                      toolbox_folder, namehash_context, platform_folder, logger);
    SetUpTestServices(event_manager);
    dispatcher->ConfigureGCOSAndBuiltin(excluded_bundles, platform_folder);
    return dispatcher;
}
