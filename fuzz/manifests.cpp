// Starts a host with the input as the manifest of a bundle between the two shipped ones, and uses
// what it declares. A broken manifest may stop the process, so each runs in a child.
#include <algorithm>
#include <vector>

#include "builtin/diagnostics.hpp"
#include "fuzz/child_process.hpp"
#include "fuzz/sandbox.hpp"
#include "g_dispatcher2/builtin_info.hpp"
#include "g_dispatcher2/gdWhichInfo.hpp"
#include "host/evaluator.hpp"

namespace fuzz {
namespace {

namespace logging = velmar::core::log;

std::string const kBundle = "root/bin/tarvix64/builtins/fuzzed";

constexpr std::string_view kSoundManifest = R"({
    "bvbuiltin_path": "fuzzed", "bvbuiltin_module": "fuzzed", "bvbuiltin_component": "",
    "bvbuiltins": {"call_rc_file": "f", "extensions": [], "cls_reg": [], "pkg_reg": [], "fcn_reg": [
        {"fcnname": "one", "dominant_types": [{"isb2pkgfcn": false, "guid": ""}]}]}})";

constexpr std::string_view kFatalStops[] = {
    "fatal: Builtin Parsing Error found in: ",
    "fatal: Error getting bvbuiltin_path in ",
    "fatal: Fatal error parsing builtin info in: ",
};

void call(Gdispatcher& dispatcher, std::string_view function,
          std::initializer_list<std::string_view> texts) {
    std::vector<Gprotected_gxArray> owned;
    std::vector<gxArray_tag*> ins;
    for (auto text : texts) ins.push_back(owned.emplace_back(gxCreateString(text)).get());
    gxArray_tag* output = nullptr;
    succeeds([&] {
        host::call(dispatcher, nullptr, function, 1, &output, static_cast<int>(ins.size()),
                   ins.data());
    });
    gxDestroyArray(output);
}

/// The fuzzed bundle's functions, classes and packages.
std::vector<std::string> declared_names(Gdispatcher const& dispatcher) {
    // It follows the synthetic module and "code_files".
    Glm_GANTRO_fn const& module = *dispatcher.load_modules.at(2);
    std::vector<std::string> names;
    for (Gfh_GANTRO_fn* function : module.get_FunctionHandles()) {
        names.emplace_back(function->get_hfuncname());
    }
    for (auto const* table : {&dispatcher.class_modules, &dispatcher.package_modules}) {
        for (auto const& entry : *table) names.emplace_back(entry.first);
    }
    std::ranges::sort(names);
    return names;
}

void start_and_use() {
    std::vector<logging::Level> logged;
    logging::ScopedSink const sink(
        [&](logging::Record const& line) { logged.push_back(line.level); });
    Host host;
    Gdispatcher& dispatcher = host.dispatcher();
    bool const ended = std::ranges::count(logged, kLogDiscoveryFailures) != 0;
    require(dispatcher.is_builtin_function(u"which") != ended,
            "discovery goes on, or logs why not");
    if (ended || std::ranges::count(logged, kLogSkippedBundles) != 0) return;

    succeeds([&] { g_dispatcher::builtin::GetBuiltinInfosArray(&dispatcher); });
    for (std::string const& name : declared_names(dispatcher)) {
        call(dispatcher, "builtinproperties", {name});
        call(dispatcher, "which", {name, "-all"});
        call(dispatcher, name, {});
        call(dispatcher, name, {"a text"});
        succeeds([&] { gdLoadModuleForPackageOrClass(name.c_str()); });
    }
    call(dispatcher, "f", {});
    host.require_rest();
}

bool is_fatal_stop(std::string_view errors) {
    std::string const library = Sandbox::get().folder.path(kBundle + ".so");
    return std::ranges::any_of(kFatalStops, [&](std::string_view words) {
        return errors.starts_with(std::string(words) + library);
    });
}

void prepare() {
    test::TempFolder const& folder = Sandbox::get().folder;
    std::filesystem::create_symlink(OBLIGING_BUNDLE, folder.path(kBundle + ".so"));
    // A manifest names a start-up function, which must not take the path out of the sandbox.
    Brennvik::Dispatcher::DisableGantropath();
    logging::set_level_mask(kBuiltinLoggerName,
                            kLogHandles | kLogSkippedBundles | kLogDiscoveryFailures);
    // This spares each child all that is done once in a process.
    folder.write(kBundle + ".json", kSoundManifest);
    start_and_use();
}

void try_manifest(std::string_view text) {
    static ChildProcess child(start_and_use);
    Sandbox::get().folder.write(kBundle + ".json", text);
    ChildProcess::Outcome const outcome = child.run();
    if (outcome == ChildProcess::Returned) return;
    std::string const errors = child.errors();
    require(outcome == ChildProcess::Aborted && is_fatal_stop(errors),
            "only a fatal stop that names the bundle ends the process:\n" + errors);
}

}  // namespace
}  // namespace fuzz

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // The fuzzer watches its memory from a thread, whose locks a child could inherit.
    static char no_thread[] = "-rss_limit_mb=0";
    static std::vector<char*> arguments(*argv, *argv + *argc + 1);
    arguments.insert(arguments.begin() + 1, no_thread);
    ++*argc;
    *argv = arguments.data();

    fuzz::prepare();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    fuzz::try_manifest(fuzz::as_text(data, size));
    return 0;
}
