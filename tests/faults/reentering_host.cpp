#include "tests/faults/reentering_host.hpp"

#include <algorithm>
#include <array>
#include <boost/algorithm/string/predicate.hpp>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <memory>
#include <utility>

#include "g_dispatcher2/call_frame.hpp"
#include "g_dispatcher2/function_api.hpp"
#include "host/errors.hpp"
#include "platform/components/components.hpp"
#include "tests/support/fake_module.hpp"

namespace test {
namespace {

using namespace Brennvik::GantroComponents;

/// Whatever a private, local or imported function hides is there too, and answers "wrong".
constexpr std::pair<char const*, char const*> kFiles[] = {
    {"base/steady.g", "import p.one\ndisp(one)\ndisp(two)\nthree\nfunction two\n'local'"},
    {"base/+p/one.g", "'imported'"},
    {"base/private/three.t", "private"},
    {"base/one.g", "'wrong'"},
    {"base/two.g", "'wrong'"},
    {"base/three.g", "'wrong'"},
    {"base/setup.g", "1"},
    {"base/show.g", "'plain show'"},
    {"a/f.g", "'a f'"},
    {"a/Mixed.g", "'a Mixed'"},
    {"a/note.t", "first note"},
    {"a/@Shape/Shape.g", "object('Shape')"},
    {"a/@Shape/show.g", "'a show'"},
    {"a/+q/g.g", "'a g'"},
    {"a/outer.g", "inner\nloose"},
    {"a/inner.g", "'public inner'"},
    {"a/private/inner.g", "'private inner'"},
    {"a/private/Secret.g", "'private Secret'"},
    {"b/f.g", "'b f'"},
    {"b/@Shape/show.g", "'b show'"},
    {"b/@char/width.g", "'b width'"},
    {"b/+q/g.g", "'b g'"},
    {"b/loose.t", "note of b"},
    {"component/other.g", "'other'"},
    {"component/f.g", "'component f'"},
    {"twin/f.g", "'twin f'"},
    {"twin/other.g", "'twin other'"},
};

/// Folders that may come and go on the path; "base" stays last. "lang" is the builtins' folder.
constexpr std::array kFolders{"a", "b", "lang", "component"};

/// Lines that the host runs at its prompt.
constexpr std::array kLines{
    "steady",      "f",          "F",          "mixed",         "note",
    "show(Shape)", "width('x')", "q.g",        "outer",         "echo",
    "loose",       "other",      "which('f')", "which('show')", "inmem('-isloaded', 'f')",
    "Shape",       "p.one",      "clear('f')", "hidden",
};

/// Names that are looked up; some only by a letter case that differs.
constexpr std::array kNames{"f",   "F",     "mixed", "note",   "show",   "width",
                            "q.g", "inner", "echo",  "loose",  "other",  "three",
                            "two", "Shape", "p.one", "steady", "hidden", "secret"};
/// Texts that name functions as a user does, with folders, classes or local functions.
constexpr std::array kUserTexts{
    "private/Secret", "a/private/secret", "Shape/show", "@Shape/show",       "b/f",
    "steady>two",     "three.t",          "loose",      "base/private/three"};
constexpr std::array kArgumentClasses{"", "", "char", "Shape", "double"};
/// The callers of lookups, which run while they look up.
constexpr std::array kCallers{"", "", "base/steady.g", "a/outer.g", "b/f.g"};

/// The functions of the modules without a file; some share a name with a file or a builtin.
constexpr std::array kLooseNames{"loose", "loose", "f", "other", "echo", "show", "note", "Mixed"};
constexpr std::size_t kLooseModules = 6;

constexpr char kHookError[] = "test:hook";
constexpr std::array<std::string_view, 2> kUnloadHooks{"unload_file", "lmUnloaded"};

std::string FolderList(ReenteringHost& host, std::vector<std::string> const& folders) {
    std::string text;
    for (std::string const& folder : folders) {
        text += (folder == "lang" ? host.root.path("toolbox/lang") : folder) + ":";
    }
    return text + "base";
}

/// The modules without a file that this host made, and that still exist.
std::vector<FakeModule*> LooseModules(Gdispatcher& dispatcher) {
    std::vector<FakeModule*> modules;
    for (Glm_GANTRO_fn* module : dispatcher.load_modules) {
        if (auto* loose = dynamic_cast<FakeModule*>(module)) modules.push_back(loose);
    }
    return modules;
}

/// Makes every hook do nothing but its work, for its lifetime.
class Quiet {
public:
    explicit Quiet(bool& open) : open_(open), was_open_(std::exchange(open, false)) {}
    ~Quiet() { open_ = was_open_; }
    Quiet(Quiet const&) = delete;
    Quiet& operator=(Quiet const&) = delete;

private:
    bool& open_;
    bool const was_open_;
};

bool IsIdle(Glm_GANTRO_fn const& module) {
    return module.get_use_count() == 0 && module.get_lock_count() == 0 && !module.is_loading();
}

}  // namespace

/// Tells the host when a module that deletes itself on unload has gone; it is still listed until
/// then, and must not be deleted a second time.
struct ReenteringHost::Leaving final : IGlmUnloadEventListener {
    Leaving(ReenteringHost& host, Glm_GANTRO_fn* module) : host(host), module(module) {}

    void lmUnloaded() override { module->addListener(this); }
    void lmReleased() override { host.leaving_.erase(module); }

    ReenteringHost& host;
    Glm_GANTRO_fn* const module;
};

ReenteringHost::ReenteringHost(Setup setup, std::uint32_t seed)
    : FailingHost(setup.host, [this](std::string const& hook) { react(hook); }),
      setup_(setup),
      random_(seed),
      trace_(std::getenv("REENTERING_HOST_TRACE") != nullptr) {}

ReenteringHost::~ReenteringHost() {
    open_ = false;
    stop();
}

template <class Range>
auto const& ReenteringHost::pick(Range const& range) {
    return *std::next(std::begin(range), static_cast<long>(random_() % std::size(range)));
}

void ReenteringHost::note(std::string const& deed) {
    std::size_t const start = history_.size();
    history_.append("\n").append(2 * static_cast<std::size_t>(depth_), ' ').append(deed);
    if (trace_) std::cerr << std::string_view(history_).substr(start) << std::flush;
    constexpr std::size_t kKept = 6000;
    if (history_.size() > 2 * kKept) history_.erase(0, history_.size() - kKept);
}

Gfh_GANTRO_fn* ReenteringHost::context_function_named(std::u16string const& name) {
    std::vector<Gfh_GANTRO_fn*> found;
    for (FakeModule const* module : LooseModules(dispatcher())) {
        for (Gfh_GANTRO_fn* function : module->get_FunctionHandles()) {
            if (!function->is_public() && wide(function->get_hfuncname()) == name) {
                found.push_back(function);
            }
        }
    }
    return found.empty() ? nullptr : pick(found);
}

void ReenteringHost::open() {
    context_function = [this](std::u16string const& name) { return context_function_named(name); };
    for (auto const& [file, text] : kFiles) write(file, text);
    ComponentFeature::Set(setup_.components);
    options.path = "base";
    configure();
    if (setup_.components) {
        // Each offers "f" to the search space, where the two conflict.
        for (char const* name : {"component", "twin"}) {
            auto const folder = Brennvik::PathManagement::GetIRIFromString(upath(name));
            GetCurrentComponentRegistry().Register({wide(name), {}, {folder}, {}});
        }
    }
    set_path(FolderList(*this, {"a", "lang", "component"}));
    make_loose_modules();
    open_ = true;
}

std::string ReenteringHost::run_quietly(std::string_view line) {
    Quiet const quiet(open_);
    std::string answer;
    host::Diagnostic const error = error_of([&] { answer = run(line); });
    return error.id.empty() ? answer : "raised " + error.id + ": " + error.text;
}

void ReenteringHost::play_round() {
    note("round " + std::to_string(++rounds_));
    host::Diagnostic const error = error_of([this] {
        make_loose_modules();
        switch (random_() % 10) {
            case 0:
            case 1:
            case 2:
                return call_a_name();
            case 3:
            case 4:
                return lookup_a_name();
            case 5:
                return one_in(2) ? clear_modules() : delete_a_module();
            case 6:
                return change_the_path();
            case 7:
                return refresh();
            case 8:
                return rebind_all();
            default:
                return change_handles();
        }
    });
    if (!error.id.empty()) note("raised " + error.id);
}

/// Hooks below the top draw a deed of their own; the deeper ones and those of the host's start
/// and end do nothing. An unload may be finishing a clear as a frame closes, so the unload hooks
/// do not fail, and what their deeds raise ends there.
void ReenteringHost::react(std::string const& hook) {
    if (!open_ || depth_ >= kMaxDepth) return;
    unsigned const deed = random_() % 20;
    if (deed < 8) return;
    note(hook + ":");
    struct Deeper {
        int& depth;
        ~Deeper() { --depth; }
    } const deeper{++depth_};
    if (std::ranges::find(kUnloadHooks, hook) == kUnloadHooks.end()) return take(deed, hook);
    if (host::Diagnostic const error = error_of([&] { take(deed, hook); }); !error.id.empty()) {
        note("raised " + error.id + ", which the hook keeps");
    }
}

void ReenteringHost::take(unsigned deed, std::string const& hook) {
    switch (deed) {
        case 8:
        case 9:
            if (std::ranges::find(kUnloadHooks, hook) != kUnloadHooks.end()) return;
            note("fail");
            host::fail(kHookError, hook);
        case 10:
            return lookup_a_name();
        case 11:
            return clear_modules();
        case 12:
            return delete_a_module();
        case 13:
            return change_handles();
        case 14:
            return change_the_path();
        case 15:
            return refresh();
        case 16:
            return rebind_all();
        case 17:
            return visit_another_context();
        default:
            return clear_modules();
    }
}

void ReenteringHost::make_loose_modules() {
    std::size_t present = LooseModules(dispatcher()).size();
    for (; present < kLooseModules; ++present) {
        bool const pathless = one_in(2);
        auto* const module = pathless ? new FakeModule(dispatcher(), nullptr)
                                      : new FakeModule(dispatcher(), u"%loose");
        note(std::string("make a module ") + (pathless ? "without a path" : "%loose"));
        for (int count = 1 + static_cast<int>(random_() % 2); count > 0; --count) {
            std::string const name = pick(kLooseNames);
            module->add(name, [this, name](int, gxArray_tag** outs, int, gxArray_tag**) {
                outs[0] = gxCreateString("loose " + name);
                reach("loose call");
            });
        }
        // Only a component's context finds it, through the class system.
        if (one_in(3)) module->add("hidden", {}, {.is_public = false});
        if (one_in(2)) leave_on_unload(*module);
        if (one_in(2)) module->load();
    }
}

void ReenteringHost::lookup_a_name() {
    std::string const name = pick(kNames);
    std::string const caller = pick(kCallers);
    std::string const argument_class = pick(kArgumentClasses);
    auto const strategy = pick(std::array{Gdispatcher::Defer, Gdispatcher::Accept,
                                          Gdispatcher::Throw, Gdispatcher::ThrowNoPathSearch});
    note("lookup " + name + "(" + argument_class + ") from '" + caller + "' strategy " +
         std::to_string(strategy));
    switch (random_() % 4) {
        case 0: {
            std::string const text = one_in(2) ? name : pick(kUserTexts);
            note("  by the user's text " + text);
            gdFindFunctionFromUserSpecifiedName(wide(text).c_str());
            return;
        }
        case 1:
            note("  as a function of any kind");
            gdDoesGantroFcnOfTypeExist(intern(name), FunctionType_CodeFile);
            return;
        default:
            break;
    }
    std::vector<std::string> classes;
    if (!argument_class.empty()) classes.push_back(argument_class);
    if (caller.empty()) {
        lookup(name, nullptr, classes, strategy);
        return;
    }
    // A caller is running, which keeps its module.
    Gfh_GANTRO_fn* const running = function(caller);
    running->get_LoadModule()->load();
    gdFunctionCallProtectedDispatcher const frame(running, false, &dispatcher(), true);
    lookup(name, running, classes, strategy);
}

void ReenteringHost::call_a_name() {
    std::string const line = pick(kLines);
    note("run " + line);
    run(line);
}

void ReenteringHost::clear_modules() {
    switch (random_() % 5) {
        case 0:
            note("clear all");
            gdClearFunctionsByName(static_cast<char const*>(nullptr));
            return;
        case 1: {
            std::string const name = pick(kNames);
            note("clear " + name);
            gdClearFunctionsByName(name.c_str());
            return;
        }
        case 2:
            note("clear the changed files");
            gdClearFunctionsByTimestamp();
            return;
        default:
            break;
    }
    std::vector<Glm_GANTRO_fn*> modules = dispatcher().load_modules;
    if (one_in(2)) {
        std::string const name = pick(kNames);
        note("choose a module of " + name + " in any case");
        std::erase_if(modules, [&](Glm_GANTRO_fn const* module) {
            Gfh_GANTRO_fn const* const main = module->get_FunctionHandle();
            return !main || !boost::algorithm::iequals(main->get_hfuncname(), name);
        });
    }
    if (modules.empty()) return;
    Glm_GANTRO_fn* const module = pick(modules);
    // The dispatcher keeps its own module, and the class system its redirects, for good.
    bool const is_kept = module == dispatcher().base_function->get_LoadModule() ||
                         module->get_FunctionType() == FunctionType_Redirect;
    if (!is_kept && module->get_FunctionType() != FunctionType_Builtin && one_in(2)) {
        leave_on_unload(*module);
    }
    note("clear the module " + narrow(module->get_hFullPath()));
    module->clear();
}

void ReenteringHost::leave_on_unload(Glm_GANTRO_fn& module) {
    note("mark to delete on unload");
    module.delete_on_unload();
    if (leaving_.insert(&module).second) {
        module.addListener(std::make_shared<Leaving>(*this, &module).get());
    }
}

void ReenteringHost::delete_a_module() {
    std::vector<FakeModule*> modules = LooseModules(dispatcher());
    std::erase_if(modules, [this](FakeModule const* module) {
        return !IsIdle(*module) || leaving_.contains(module);
    });
    if (modules.empty()) return;
    FakeModule* const module = pick(modules);
    note("delete the module " + narrow(module->get_hFullPath()));
    delete module;
}

void ReenteringHost::change_handles() {
    std::vector<FakeModule*> const modules = LooseModules(dispatcher());
    if (modules.empty()) return;
    FakeModule* const module = pick(modules);
    auto const& handles = module->get_FunctionHandles();
    if (one_in(2) && !handles.empty() && IsIdle(*module)) {
        Gfh_GANTRO_fn* const handle = pick(handles);
        if (handle->get_use_count() != 0) return;
        note("destroy the handle " + std::string(handle->get_hfuncname()));
        delete handle;
        return;
    }
    std::string const name = pick(kLooseNames);
    note("add the handle " + name);
    module->add(name, [name](int, gxArray_tag** outs, int, gxArray_tag**) {
        outs[0] = gxCreateString("added " + name);
    });
}

void ReenteringHost::change_the_path() {
    std::vector<std::string> folders(kFolders.begin(), kFolders.end());
    std::erase_if(folders, [this](auto const&) { return one_in(3); });
    std::shuffle(folders.begin(), folders.end(), random_);
    std::string const path = FolderList(*this, folders);
    if (one_in(2)) {
        note("set the path " + testing::PrintToString(folders));
        set_path(path);
    } else {
        note("gantropath " + testing::PrintToString(folders));
        run("gantropath('" + path + "')");
    }
}

void ReenteringHost::refresh() {
    if (one_in(3)) {
        bool const present = one_in(2);
        note(present ? "write a/private/inner.g" : "remove a/private/inner.g");
        present ? write("a/private/inner.g", "'private inner'") : remove("a/private/inner.g");
        write("a/note.t", present ? "first note" : "second note");
    }
    if (one_in(2)) {
        note("refresh");
        World::refresh();
    } else {
        note("rehash");
        run("rehash");
    }
}

void ReenteringHost::rebind_all() {
    note("rebind all");
    dispatcher().NotifyOfFunctionRebindForAllFunctions();
}

/// The calls that answer about the current function, asked where the dispatcher is not current.
void ReenteringHost::visit_another_context() {
    bool const none = one_in(2);
    note(none ? "switch to no context" : "switch to another context");
    velmar::jvr::ActiveContext const other(none ? nullptr : &other_context_);
    switch (random_() % 6) {
        case 0:
            note("is the current function locked");
            gdIsCurrentFunctionLocked();
            return;
        case 1:
            note("lock and unlock the current function");
            gdLockCurrentFunction();
            gdUnlockCurrentFunction();
            return;
        case 2:
            note("the running file function's name");
            gdGetGexFunctionName();
            return;
        case 3:
            note("the running builtin's name");
            gdGetCurrentBuiltinFcnName();
            return;
        case 4:
            note("in a file");
            gdInAGexFile();
            return;
        default:
            note("the current dispatcher");
            Gdispatcher::getDispatcher();
            return;
    }
}

}  // namespace test
