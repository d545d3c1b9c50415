/*
 * Builds the surroundings a test runs in and puts the changed settings back afterwards. The
 * constructor saves the settings, fills the install root, points the process at the temporary
 * folders and hooks up the captures; only then may `start` build the interpreter from `options`.
 * Most verbs reach the dispatcher through `interpreter()`, which starts the host on demand, so a
 * deferred world comes to life at the first of them. Output, warnings, usage and log lines gather
 * in members of World that the handlers reach through `this`.
 */
#include "tests/support/world.hpp"

#include "g_dispatcher2/function_api.hpp"
#include "host/printer.hpp"
#include "platform/console/console.hpp"
#include "platform/diagnostics/terminate.hpp"
#include "platform/errors/raise.hpp"
#include "platform/settings/switches.hpp"
#include "platform/text/convert.hpp"

namespace test {
namespace {

namespace fs = std::filesystem;
namespace logging = velmar::core::log;
using Brennvik::GantroComponents::ComponentFeature;

std::string const kBundleFolder = "bin/tarvix64/builtins/";
constexpr char const* kShippedBundles[] = {"code_files", "lang"};
constexpr char kLibraryList[] = "toolbox/local/GTLibraries.xml";

std::string without_last_line_feed(std::string text) {
    if (text.ends_with('\n')) text.pop_back();
    return text;
}

/// Copies, not links, of what a test may overwrite.
void fill_root(TempFolder const& root) {
    // The root must be fresh, since neither create_symlink nor copy_file replaces what is there.
    // The folders come first because copy_file makes none.
    fs::path const built = BVG_BUILT_ROOT;
    root.make_folder(kBundleFolder);
    for (char const* name : kShippedBundles) {
        std::string const bundle = kBundleFolder + name;
        fs::create_symlink(built / (bundle + ".so"), root.path(bundle + ".so"));
        fs::copy_file(built / (bundle + ".json"), root.path(bundle + ".json"));
    }
    root.make_folder("toolbox/lang");
    root.make_folder("toolbox/local");
    fs::copy_file(built / kLibraryList, root.path(kLibraryList));
}

}  // namespace

std::string narrow(char16_t const* text) {
    return text ? narrow(std::u16string_view(text)) : "(null)";
}

std::string narrow(std::u16string_view text) { return tq::i18n::ustring_to_utf8(text); }

std::u16string wide(std::string_view text) { return tq::i18n::utf8_to_ustring(text); }

std::string printed(gxArray_tag const* value) {
    return value ? without_last_line_feed(narrow(host::format(value))) : "(null)";
}

host::Diagnostic error_of(std::function<void()> const& action) {
    try {
        action();
    } catch (...) {
        // Has to be asked inside the handler, while the exception is still the current one.
        return host::current_error();
    }
    return {};
}

// The initializers below read the settings when the object is made, so it must exist before World
// changes any of them. The destructor writes them back.
struct World::Switches {
    ~Switches() {
        qkSetInstallRoot(install_root);
        qkSetTasksMode(tasks_mode);
        qkSetStandaloneMode(standalone_mode);
        ComponentFeature::Set(components);
        tq_set_diag_terminate(diag_terminate);
        // These are not saved: both features end up off, whatever they were before.
        for (char const* feature : {"newfe", "InaccessibleFolders"}) qkSetFeature(feature, false);
        for (std::string const& logger : loggers) logging::set_level_mask(logger, 0);
    }

    std::string install_root = qkGantroRoot();
    bool tasks_mode = qkIsTasksMode();
    bool standalone_mode = qkIsStandaloneMode();
    bool components = ComponentFeature::IsOn();
    bool diag_terminate = tq_diag_terminate();
    std::vector<std::string> loggers;
    std::optional<logging::ScopedSink> sink;
};

// `switches_` is initialized before this body runs, so it holds the install root from before
// qkSetInstallRoot. Starting comes last, when folders and handlers are in place.
World::World(Start when) : switches_(std::make_unique<Switches>()) {
    fill_root(root);
    qkSetInstallRoot(root.path());
    Brennvik::current_working_folder::GetCurrentWorkingFolder().SetLocation(
        Brennvik::PathManagement::GetIRIFromString(work.upath()));
    services::io::SetConsole(&console);
    matrix::setWarningHandler([this](std::string const& id, std::u16string const& text) {
        warnings.push_back({id, narrow(text)});
    });
    ruvo::setSink([this](ruvo::RuvoRequest const& request, ruvo::RuvoData const& data) {
        usage.push_back({request, data.values});
    });
    if (when == Now) start();
}

// Defined here because Switches is incomplete in the header. Members go in reverse order: the
// interpreter first, then the context, then the switches, and the folders last.
World::~World() = default;

void World::start() {
    // Does nothing while a host runs, so a change to `options` takes effect only after `stop`.
    if (!interpreter_) interpreter_.emplace(options);
}

void World::stop() { interpreter_.reset(); }

void World::remove_shipped_bundles() {
    for (char const* name : kShippedBundles) {
        root.remove(kBundleFolder + name + ".so");
        root.remove(kBundleFolder + name + ".json");
    }
}

void World::add_bundle(std::string_view name, std::string const& library,
                       std::string_view manifest) {
    std::string const bundle = kBundleFolder + std::string(name);
    root.write(bundle + ".json", manifest);
    // create_symlink fails on an existing name. Removing takes away the link and not the library
    // it points to, so a shipped bundle such as "lang" can be replaced.
    root.remove(bundle + ".so");
    fs::create_symlink(library, root.path(bundle + ".so"));
}

host::Interpreter& World::interpreter() {
    start();
    return *interpreter_;
}

void World::refresh() {
    start();
    gdRefreshCaches();
}

std::string World::run(std::string_view lines) {
    console.str({});
    std::istringstream in{std::string(lines)};
    std::string line;
    for (std::size_t number = 1; std::getline(in, line); ++number) {
        interpreter().run(line, "<test>", number);
    }
    // Passes on what the stream may still hold before `console` is read.
    services::io::uout().flush();
    std::string const output = console.str();
    console.str({});
    return without_last_line_feed(output);
}

host::Diagnostic World::error_of(std::string_view lines) {
    return test::error_of([&] { run(lines); });
}

int World::index(std::string_view name) {
    return dispatcher().set_hfuncname_to_funcidx(intern(name));
}

char const* World::intern(std::string_view name) { return dispatcher().intern_name(name); }

char16_t const* World::intern(std::u16string_view text) {
    return dispatcher().unicode_names->insert(std::u16string(text));
}

int World::class_index(std::string const& name) {
    return dispatcher().object_system->GetTypeIndex(name.c_str());
}

// An unknown class name goes in as index 0 and is not reported.
Gfunction_handle* World::lookup(std::string_view name, Gfh_GANTRO_fn* caller,
                                std::vector<std::string> const& argument_classes,
                                Gdispatcher::CaseMismatchStrategy strategy) {
    std::vector<int> class_ids;
    for (std::string const& class_name : argument_classes) {
        class_ids.push_back(class_index(class_name));
    }
    return dispatcher().lookup(caller, index(name), static_cast<int>(class_ids.size()),
                               class_ids.data(), strategy);
}

Gfh_GANTRO_fn* World::function(std::string_view file) {
    return dispatcher().create_fh_GANTRO_fn(upath(file).c_str());
}

std::string World::file_of(Gfunction_handle const* handle) const {
    if (!handle) return "(null)";
    // An error handle is answered before as_gantro_fn is used, and a builtin before its path is
    // read.
    if (handle->is_error()) return "error";
    Glm_GANTRO_fn const& module = *handle->as_gantro_fn()->get_LoadModule();
    if (module.get_FunctionType() == FunctionType_Builtin) return "builtin";
    std::string const file = narrow(module.get_hFullPath());
    // The slash keeps a sibling folder from matching: with the working folder /tmp/w,
    // "/tmp/w/a/f.g" becomes "a/f.g" but "/tmp/w2/f.g" stays whole.
    std::string const prefix = path() + "/";
    return file.starts_with(prefix) ? file.substr(prefix.size()) : file;
}

Arrays World::call(Gfunction_handle* handle, int nout, std::vector<std::string> const& texts) {
    return call_with_texts(nout, texts, [&](gxArray_tag** outs, int nin, gxArray_tag** ins) {
        handle->dispatch(nout, outs, nin, ins);
    });
}

Arrays World::call_with_texts(
    int nout, std::vector<std::string> const& texts,
    std::function<void(gxArray_tag**, int, gxArray_tag**)> const& command) {
    start();
    Arrays inputs;
    std::vector<gxArray_tag*> ins;
    for (std::string const& text : texts) {
        // `inputs` owns the arrays and `ins` only borrows them. The pointers stay good when
        // `inputs` grows, because only the owners move.
        ins.push_back(inputs.emplace_back(gxCreateString(text)).get());
    }
    // One slot is there even for nout 0, so a function can still return a value nobody asked for.
    // Slots start as null, which marks an output that was not given.
    std::vector<gxArray_tag*> outs(std::max(nout, 1));
    command(outs.data(), static_cast<int>(ins.size()), ins.data());

    Arrays outputs;
    for (gxArray_tag* output : outs) outputs.push_back(matrix::from_gantro(output));
    return outputs;
}

void World::enable_log(std::string const& logger, logging::Level mask) {
    // One sink serves all loggers; a second would add each line to `log` twice.
    if (!switches_->sink) {
        switches_->sink.emplace(
            [this](logging::Record const& record) { log.push_back(record.line); });
    }
    switches_->loggers.push_back(logger);
    logging::set_level_mask(logger, mask);
}

}  // namespace test
