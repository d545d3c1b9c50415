#include "tests/faults/reentering_host.hpp"

#include <algorithm>
#include <array>
#include <boost/algorithm/string/predicate.hpp>
#include <boost/signals2/connection.hpp>
#include <boost/signals2/slot.hpp>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>

#include "g_dispatcher2/call_frame.hpp"
#include "g_dispatcher2/function_api.hpp"
#include "g_dispatcher2/gdWhichInfo.hpp"
#include "host/class_system.hpp"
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
    {"b/user.g", "import q.g\nimport p.*\nwhich('g')\nwhich('one', '-all')\ng"},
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
    "Shape",       "p.one",      "clear('f')", "hidden",        "user",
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
/// Texts that which queries ask about beside the names, and the files that they may ask from.
constexpr std::array kWhichTexts{"f.g", "note.t",      "three.t",      "+q/g.g",
                                 "q.g", "@Shape/show", "a/f",          "g",
                                 "one", "f.",          "private/inner"};
constexpr std::array kWhichContexts{"base/steady.g", "b/user.g", "a/outer.g"};
/// The files that the file kind may decline; the steady call's own file is never one.
constexpr std::array kDeclinableFiles{"a/note.t", "b/loose.t"};

/// The functions of the modules without a file; some share a name with a file or a builtin.
constexpr std::array kLooseNames{"loose", "loose", "f", "other", "echo", "show", "note", "Mixed"};
constexpr std::size_t kLooseModules = 6;

constexpr char kHookError[] = "test:hook";
constexpr char kRefusal[] = "test:refusedCall";
constexpr char kWrapperError[] = "test:wrappedMethodGone";
constexpr char kGoingError[] = "test:noticeOfGoing";
/// The names that the steady call looks up, which the class system always answers as they are.
constexpr std::array<std::string_view, 4> kSteadyNames{"steady", "p.one", "two", "three"};
/// Each of the host's ways is taken up in one of so many rounds, and then holds for a number of
/// rounds in that range. One in so many pushes is refused.
constexpr unsigned kWayOdds = 64;
constexpr std::pair<unsigned, unsigned> kWayRounds{4, 21};
constexpr unsigned kRefusalOdds = 40;
constexpr std::array<std::string_view, 2> kUnloadHooks{"unload_file", "lmUnloaded"};
/// What counts the calls of the hooks that may not fail and do not reach the failing host: the
/// delete notice, the clear events, the frame stack's Pop and the rebind notice's own deeds.
constexpr char kNoticeHook[] = "notice";
/// Names that the delete notice asks about from the function that goes, a private one among them.
constexpr std::array kNoticeNames{"Secret", "secret", "inner", "f", "note", "show"};
constexpr std::array kStrategies{Gdispatcher::Defer, Gdispatcher::Accept, Gdispatcher::Throw,
                                 Gdispatcher::ThrowNoPathSearch};

std::string FolderList(ReenteringHost& host, std::vector<std::string> const& folders) {
    std::string text;
    for (std::string const& folder : folders) {
        text += (folder == "lang" ? host.root.path("toolbox/lang") : folder) + ":";
    }
    return text + "base";
}

/// A module that the host makes for its own use, and that it never offers the library.
class OwnModule final : public FakeModule {
public:
    using FakeModule::FakeModule;
};

bool IsUnloadHook(std::string const& hook) {
    return std::ranges::find(kUnloadHooks, hook) != kUnloadHooks.end();
}

/// Whether the steady call looks the name up, or imports it as "one"; the host never has the name
/// mean another function.
bool IsSteadyName(std::string_view name) {
    return name == "one" || std::ranges::find(kSteadyNames, name) != kSteadyNames.end();
}

/// Counts one level deeper for its lifetime.
struct Counted {
    int& count;
    explicit Counted(int& counter) : count(++counter) {}
    ~Counted() { --count; }
    Counted(Counted const&) = delete;
    Counted& operator=(Counted const&) = delete;
};

/// Whether the host may have a module delete itself on unload. The dispatcher keeps its own module,
/// the class system its redirects, the dispatcher's end its builtins and the host its own modules,
/// for good.
bool MayLeaveOnUnload(Gdispatcher const& dispatcher, Glm_GANTRO_fn const& module) {
    GANTRO_FunctionType const type = module.get_FunctionType();
    return &module != dispatcher.base_function->get_LoadModule() && type != FunctionType_Redirect &&
           type != FunctionType_Builtin && !dynamic_cast<OwnModule const*>(&module);
}

/// What the file kind throws at itself, and catches, when it finds a file that it cannot take.
struct Unreadable {};

/// The functions other than local ones of the modules that may come and go.
std::vector<Gfh_GANTRO_fn*> PassingFunctions(Gdispatcher const& dispatcher) {
    std::vector<Gfh_GANTRO_fn*> functions;
    for (Glm_GANTRO_fn const* module : dispatcher.load_modules) {
        if (!MayLeaveOnUnload(dispatcher, *module)) continue;
        for (Gfh_GANTRO_fn* function : module->get_FunctionHandles()) {
            if (!function->get_parent()) functions.push_back(function);
        }
    }
    return functions;
}

/// The modules without a file that this host made, and that still exist.
std::vector<FakeModule*> LooseModules(Gdispatcher& dispatcher) {
    std::vector<FakeModule*> modules;
    for (Glm_GANTRO_fn* module : dispatcher.load_modules) {
        auto* const loose = dynamic_cast<FakeModule*>(module);
        if (loose && !dynamic_cast<OwnModule*>(loose)) modules.push_back(loose);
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

/// Stops a round that calls its hooks too often. It is no error of the host's, so that nothing that
/// handles those takes it for one.
struct ReenteringHost::Stop {};

/// Tells the host when a module that deletes itself on unload has gone; it is still listed until
/// then, and must not be deleted a second time.
struct ReenteringHost::Leaving final : IGlmUnloadEventListener {
    Leaving(ReenteringHost& host, Glm_GANTRO_fn* module) : host(host), module(module) {}

    void lmUnloaded() override { module->addListener(this); }
    void lmReleased() override { host.leaving_.erase(module); }

    ReenteringHost& host;
    Glm_GANTRO_fn* const module;
};

/// Hears of a module's release, which it may fail to take; it listens again after each unload.
struct ReenteringHost::Released final : IGlmUnloadEventListener {
    Released(ReenteringHost& host, Glm_GANTRO_fn* module)
        : host(host), module(module), path(narrow(module->get_hFullPath())) {}

    void lmUnloaded() override { module->addListener(this); }
    void lmReleased() override {
        host.released_heard_.erase(module);
        host.hear_of_going("the release of " + path);
    }

    ReenteringHost& host;
    Glm_GANTRO_fn* const module;
    std::string const path;
};

ReenteringHost::ReenteringHost(Setup setup, std::uint32_t seed)
    : FailingHost(setup.host, [this](std::string const& hook) { react(hook); }),
      setup_(setup),
      random_(seed),
      trace_(std::getenv("REENTERING_HOST_TRACE") != nullptr) {}

ReenteringHost::~ReenteringHost() {
    open_ = false;
    stop();
    EXPECT_EQ(going_errors_handed_on_, going_errors_)
        << "A notice of a going failed at the dispatcher's end, and its error was lost:"
        << history_;
}

template <class Range>
auto const& ReenteringHost::pick(Range const& range) {
    return *std::next(std::begin(range), static_cast<long>(random_() % std::size(range)));
}

void ReenteringHost::note(std::string const& deed) {
    std::size_t const start = history_.size();
    history_.append("\n").append(2 * static_cast<std::size_t>(depth_), ' ').append(deed);
    std::string_view const line = std::string_view(history_).substr(start);
    if (trace_) std::cerr << line << std::flush;
    constexpr std::size_t kOpeningKept = 1500;
    if (round_opening_.size() < kOpeningKept) round_opening_.append(line);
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
    declines_file = [this](char16_t const* path) { return decline_file(path); };
    method_answer = [this](int funcidx, GArgumentTypeIndexes const& types, Gfh_GANTRO_fn* method) {
        if (Gfh_GANTRO_fn* const remembered = answer_remembered(funcidx)) return remembered;
        Gfh_GANTRO_fn* const other = answer_another_name(funcidx);
        return other ? other : wrap_method(funcidx, types, method);
    };
    before_function_for_funcidx = [this](int funcidx) { ask_with_scratch(funcidx); };
    function_answer = [this](int funcidx, Gfh_GANTRO_fn* function) {
        if (Gfh_GANTRO_fn* const remembered = answer_remembered(funcidx)) return remembered;
        Gfh_GANTRO_fn* const other = answer_another_name(funcidx);
        return other ? other : function;
    };
    // From the destructor of a public function too, where only its base is left to ask.
    rebind_notice = [this](Gfh_GANTRO_fn* function) {
        look_from_notice("the rebind notice of " + std::string(function->get_hfuncname()),
                         function->get_hfuncname(), nullptr);
    };
    delete_notice = [this](Gfh_GANTRO_fn* function) {
        look_from_notice("the delete notice of " + std::string(function->get_hfuncname()),
                         function->get_hfuncname(), function);
    };
    popped = [this] { call_from_pop(); };
    for (auto const& [file, text] : kFiles) write(file, text);
    ComponentFeature::Set(setup_.components);
    options.path = "base";
    configure();
    interpreter().services().events->setExceptionHandler(
        [this](std::exception_ptr const& error) { hand_on(error); });
    if (setup_.components) {
        // Each offers "f" to the search space, where the two conflict.
        for (char const* name : {"component", "twin"}) {
            auto const folder = Brennvik::PathManagement::GetIRIFromString(upath(name));
            GetCurrentComponentRegistry().Register({wide(name), {}, {folder}, {}});
        }
    }
    set_path(FolderList(*this, {"a", "lang", "component"}));
    own_module_ = new OwnModule(dispatcher(), u"%own");
    listen_for_release(*own_module_);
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
    round_opening_.clear();
    note("round " + std::to_string(++rounds_));
    hook_calls_ = 0;
    stopped_ = false;
    refused_at_ = 0;
    try {
        play();
    } catch (Stop const&) {
        note("stopped");
    } catch (...) {
        note("raised " + host::current_error().id);
    }
    EXPECT_EQ(std::exchange(going_errors_handed_on_, 0), std::exchange(going_errors_, 0))
        << "A notice of a going failed, and its error was lost:" << history_;
}

void ReenteringHost::play() {
    make_loose_modules();
    choose_ways();
    switch (random_() % 14) {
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
        case 9:
            return ask_which();
        case 11:
            return one_in(3) ? erase_a_registration() : register_a_function();
        case 12:
            return rename_a_function();
        case 13:
            return delete_a_loaded_module();
        default:
            return change_handles();
    }
}

/// Hooks below the top draw a deed of their own; the deeper ones and those of the host's start
/// and end do nothing. An unload may be finishing a clear as a frame closes, so the unload hooks
/// do not fail, and what their deeds raise ends there.
void ReenteringHost::react(std::string const& hook) {
    if (!open_ || !count_hook_call(hook)) return;
    if (hook == "Push" && one_in(kRefusalOdds)) {
        note(hook + ":");
        Counted const deeper(depth_);
        return refuse_the_call();
    }
    if (depth_ >= kMaxDepth) return;
    unsigned const deed = random_() % 24;
    if (deed < 8) return;
    note(hook + ":");
    Counted const deeper(depth_);
    if (!IsUnloadHook(hook)) return take(deed, hook);
    Counted const unloading(unloads_running_);
    keep_what_is_raised("the hook", [&] { take(deed, hook); });
}

void ReenteringHost::keep_what_is_raised(std::string const& keeper,
                                         std::function<void()> const& deed) {
    try {
        deed();
    } catch (Stop const&) {
        note("stopped, which " + keeper + " keeps");
    } catch (...) {
        note("raised " + host::current_error().id + ", which " + keeper + " keeps");
    }
}

bool ReenteringHost::count_hook_call(std::string const& hook) {
    if (++hook_calls_ <= kMaxHookCalls) return true;
    if (!stopped_) {
        note("stop after " + std::to_string(kMaxHookCalls) +
             " hook calls in the round, which began:" + round_opening_ + "\n  ...");
        stopped_ = true;
    }
    if (IsUnloadHook(hook) || hook == kNoticeHook) return false;
    throw Stop{};
}

void ReenteringHost::take(unsigned deed, std::string const& hook) {
    switch (deed) {
        case 8:
        case 9:
            if (IsUnloadHook(hook)) return;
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
        case 18:
            return delete_a_private_module();
        case 20:
            return ask_which();
        case 21:
            return one_in(3) ? erase_a_registration() : register_a_function();
        case 22:
            return rename_a_function();
        case 23:
            return delete_a_loaded_module();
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
            Gfh_GANTRO_fn* const function =
                module->add(name, [this, name](int, gxArray_tag** outs, int, gxArray_tag**) {
                    outs[0] = gxCreateString("loose " + name);
                    reach("loose call");
                });
            if (one_in(4)) subscribe_to_clear(*function);
        }
        if (one_in(3)) listen_for_release(*module);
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
    auto const strategy = pick(kStrategies);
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
    if (one_in(4)) return look_up_for_idle_caller(name, caller, classes, strategy);
    Gfh_GANTRO_fn* const running = function(caller);
    if (!running) return expect_being_made(caller);
    // A caller that runs keeps its module.
    running->get_LoadModule()->load();
    std::optional<gdFunctionCallProtectedDispatcher> frame;
    start_running(frame, *running);
    lookup(name, running, classes, strategy);
}

void ReenteringHost::look_up_for_idle_caller(std::string const& name, std::string const& caller,
                                             std::vector<std::string> const& classes,
                                             Gdispatcher::CaseMismatchStrategy strategy) {
    // On behalf of a function that does not run, whose module the lookup may load and a hook may
    // delete. The class system is asked first, as its hooks may delete that module too.
    note("  for a caller that does not run");
    std::vector<int> class_ids;
    for (std::string const& class_name : classes) class_ids.push_back(class_index(class_name));
    Gfh_GANTRO_fn* const idle = function(caller);
    if (!idle) return expect_being_made(caller);
    dispatcher().lookup(idle, index(name), static_cast<int>(class_ids.size()), class_ids.data(),
                        strategy);
}

void ReenteringHost::expect_being_made(std::string const& file) {
    // Only a module that its file kind is still making, in a hook further up, gives no function.
    note("  whose function is still being made");
    auto const known =
        dispatcher().file_modules.find(dispatcher().unicode_names->insert(upath(file).c_str()));
    EXPECT_TRUE(known != dispatcher().file_modules.end() &&
                known->second->get_FunctionHandles().empty())
        << "The file " << file << " gave no function";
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
    if (MayLeaveOnUnload(dispatcher(), *module) && one_in(2)) leave_on_unload(*module);
    if (one_in(4)) listen_for_release(*module);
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

/// As a host that rewrites the private files of a function that runs: it deletes an idle module of
/// that private folder at once, or has it delete itself as it next unloads.
void ReenteringHost::delete_a_private_module() {
    // The module that unloads may be one of them, and is still whole.
    if (unloads_running_ > 0) return;
    std::set<std::u16string> folders;
    for (Glm_GANTRO_fn const* module : dispatcher().load_modules) {
        if (module->get_use_count() == 0 || !module->get_hdir()) continue;
        std::u16string const folder = module->get_hdir();
        folders.insert(module->is_private() ? folder : folder + u"/private");
    }
    std::vector<Glm_GANTRO_fn*> modules = dispatcher().load_modules;
    std::erase_if(modules, [&](Glm_GANTRO_fn const* module) {
        // One without functions may still be being made by its file kind.
        return !module->is_private() || !folders.contains(module->get_hdir()) || !IsIdle(*module) ||
               leaving_.contains(module) || module->get_FunctionHandles().empty();
    });
    if (modules.empty()) return;
    Glm_GANTRO_fn* const module = pick(modules);
    std::string const file = narrow(module->get_hFullPath());
    if (one_in(2)) listen_for_release(*module);
    if (module->is_loaded() && one_in(2)) {
        note("have the private module " + file + " delete itself as it unloads");
        leave_on_unload(*module);
        module->clear();
        return;
    }
    note("delete the private module " + file);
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

/// Which file a name means: as the running function sees it, as the which command answers, or as a
/// given function sees it, which a hook may delete while the query runs.
void ReenteringHost::ask_which() {
    bool const all = one_in(2);
    std::string const text = one_in(2) ? pick(kNames) : pick(kWhichTexts);
    switch (random_() % 4) {
        case 0: {
            bool const ignore_dynamic_methods = one_in(2);
            note("find " + text + (ignore_dynamic_methods ? " without dynamic methods" : ""));
            Gfh_GANTRO_fn* function = nullptr;
            gdFind(wide(text).c_str(), &function, ignore_dynamic_methods);
            return;
        }
        case 1: {
            // The command lists every candidate only for the running file's own text.
            std::string const line = "which('" + text + "')";
            note("run " + line);
            run(line);
            return;
        }
        default:
            return ask_which_from(text, all);
    }
}

void ReenteringHost::ask_which_from(std::string const& text, bool all) {
    std::vector<FakeModule*> const modules = LooseModules(dispatcher());
    Gfh_GANTRO_fn* context = nullptr;
    std::optional<gdFunctionCallProtectedDispatcher> running;
    FakeModule const* const loose = modules.empty() || one_in(2) ? nullptr : pick(modules);
    if (loose && !loose->get_FunctionHandles().empty()) {
        context = pick(loose->get_FunctionHandles());
        note("which " + text + (all ? " all" : "") + " from the loose " +
             std::string(context->get_hfuncname()));
    } else {
        std::string const file = pick(kWhichContexts);
        bool const runs = one_in(2);
        note("which " + text + (all ? " all" : "") + " from " + file + (runs ? ", running" : ""));
        context = function(file);
        if (!context) return expect_being_made(file);
        context->get_LoadModule()->load();
        if (runs) start_running(running, *context);
    }
    which(text, all, context);
}

void ReenteringHost::which(std::string const& text, bool all, Gfh_GANTRO_fn* context) {
    std::u16string const name = wide(text);  // which the query borrows
    gdWhichInfo query(&dispatcher(), name.c_str(), 0, all, context, false);
    query.find();
    for (Gfh_GANTRO_fn const* candidate : query.candidate_functions()) {
        // A host reads what it is answered; the address checks stop at one that went. A handle
        // whose module is being deleted may still be answered while the host hears of it.
        EXPECT_TRUE(!candidate || candidate->get_LoadModule())
            << "The which query for " << text
            << " answered a function without a module:" << history_;
    }
}

/// Opens a frame for the function as a caller that runs. When the host's stack refuses it at once,
/// the call never ran, and its module is still there.
void ReenteringHost::start_running(std::optional<gdFunctionCallProtectedDispatcher>& frame,
                                   Gfh_GANTRO_fn& function) {
    Glm_GANTRO_fn const* const module = function.get_LoadModule();
    std::string const file = narrow(module->get_hFullPath());
    int const hook_calls = hook_calls_;
    try {
        frame.emplace(&function, false, &dispatcher(), true);
    } catch (...) {
        if (refused_at_ == hook_calls + 1) {
            EXPECT_TRUE(std::ranges::find(dispatcher().load_modules, module) !=
                        dispatcher().load_modules.end())
                << "The refused call deleted the module of " << file << ":" << history_;
        }
        throw;
    }
}

/// The host's frame stack refuses to run a call, as for an interrupt; now and then it first clears
/// the modules in use, some of which delete themselves on unload.
void ReenteringHost::refuse_the_call() {
    bool const clears = one_in(2);
    if (clears) {
        std::vector<Glm_GANTRO_fn*> in_use;
        for (Glm_GANTRO_fn* module : dispatcher().load_modules) {
            if (MayLeaveOnUnload(dispatcher(), *module) && module->get_use_count() != 0) {
                in_use.push_back(module);
            }
        }
        note("clear the modules in use");
        for (Glm_GANTRO_fn* module : in_use) {
            if (one_in(2)) leave_on_unload(*module);
            module->clear();
        }
    }
    note("refuse the call");
    refused_at_ = clears ? 0 : hook_calls_;
    host::fail(kRefusal, "The host refuses the call.");
}

/// Registers a function as public, under its own name or another, once or twice. A hook of the
/// registration may delete the function; the host then registers it no more.
void ReenteringHost::register_a_function() {
    std::vector<Gfh_GANTRO_fn*> const functions = PassingFunctions(dispatcher());
    if (functions.empty()) return;
    Gfh_GANTRO_fn* const function = pick(functions);
    std::string const own = function->get_hfuncname();
    std::string const name = one_in(2) ? own : std::string(pick(kNames));
    int const times = one_in(3) ? 2 : 1;
    if (IsSteadyName(name)) return;
    note("register " + own + " of " + narrow(function->get_LoadModule()->get_hFullPath()) + " as " +
         name + (times == 2 ? " twice" : ""));
    if (!followed_.contains(function) && one_in(4)) subscribe_to_clear(*function);
    follow(*function);
    int const funcidx = index(name);
    for (int time = 0; time < times && followed_.contains(function); ++time) {
        // The registration is made even when the hook that hears of it fails.
        struct Made {
            ReenteringHost& host;
            int funcidx;
            Gfh_GANTRO_fn* function;
            ~Made() {
                if (host.followed_.contains(function))
                    host.registrations_.push_back({funcidx, function});
            }
        } const made{*this, funcidx, function};
        dispatcher().add_Public(funcidx, function);
    }
}

void ReenteringHost::erase_a_registration() {
    if (registrations_.empty()) return;
    auto const at =
        std::next(registrations_.begin(), static_cast<long>(random_() % registrations_.size()));
    Registration const registration = *at;
    registrations_.erase(at);
    note("take back the registration of " + std::string(registration.function->get_hfuncname()) +
         " as " + std::string(dispatcher().get_hfuncname(registration.funcidx)));
    dispatcher().erase_Public(registration.funcidx, registration.function);
}

/// Gives an idle function of a module without a file another name, or its own, and makes it public
/// or not.
void ReenteringHost::rename_a_function() {
    std::vector<Gfh_GANTRO_fn_impl*> functions;
    for (FakeModule* module : LooseModules(dispatcher())) {
        for (Gfh_GANTRO_fn* function : module->get_FunctionHandles()) {
            auto* const base = dynamic_cast<Gfh_GANTRO_fn_impl*>(function);
            if (base && !function->get_parent() && function->get_use_count() == 0) {
                functions.push_back(base);
            }
        }
    }
    if (functions.empty()) return;
    Gfh_GANTRO_fn_impl* const function = pick(functions);
    std::string const name = one_in(2) ? std::string(pick(kLooseNames)) : std::string(pick(kNames));
    bool const is_public = one_in(2) ? function->is_public() : one_in(2);
    if (IsSteadyName(name)) return;
    note("rename " + std::string(function->get_hfuncname()) + " to " + name +
         (is_public ? ", public" : ", not public"));
    function->set_aspects(index(name), function->get_typeidx(), is_public, false, false);
}

/// Deletes an idle module that is loaded, as a host may that no longer wants it.
void ReenteringHost::delete_a_loaded_module() {
    // The module that unloads may be one of them, and is still whole.
    if (unloads_running_ > 0) return;
    std::vector<Glm_GANTRO_fn*> modules = dispatcher().load_modules;
    std::erase_if(modules, [this](Glm_GANTRO_fn const* module) {
        // One without functions may still be being made by its file kind.
        return !MayLeaveOnUnload(dispatcher(), *module) || !module->is_loaded() ||
               !IsIdle(*module) || leaving_.contains(module) ||
               module->get_FunctionHandles().empty();
    });
    if (modules.empty()) return;
    Glm_GANTRO_fn* const module = pick(modules);
    if (one_in(2)) listen_for_release(*module);
    note("delete the loaded module " + narrow(module->get_hFullPath()));
    delete module;
}

/// A hook that may not fail looks names up now and then, or asks which file a name means; from the
/// function that it hears of too, when that is still whole. What its deeds raise ends there.
void ReenteringHost::look_from_notice(std::string const& hook, std::string const& name,
                                      Gfh_GANTRO_fn* whole) {
    if (!open_ || depth_ >= kMaxDepth) return;
    unsigned const deed = random_() % 8;
    if (deed < 4 || !count_hook_call(kNoticeHook)) return;
    note(hook + ":");
    Counted const deeper(depth_);
    keep_what_is_raised("the hook", [&] {
        switch (deed) {
            case 4: {
                auto const strategy = pick(kStrategies);
                note("lookup " + name + " strategy " + std::to_string(strategy));
                lookup(name, nullptr, {}, strategy);
                return;
            }
            case 5:
                return lookup_a_name();
            default:
                break;
        }
        if (!whole) return ask_which();
        std::string const text = one_in(2) ? name : std::string(pick(kNoticeNames));
        if (deed == 6) {
            auto const strategy = pick(kStrategies);
            note("lookup " + text + " from it, strategy " + std::to_string(strategy));
            dispatcher().lookup(whole, index(text), 0, static_cast<int*>(nullptr), strategy);
            return;
        }
        bool const all = one_in(2);
        note("which " + text + (all ? " all" : "") + " from it");
        which(text, all, whole);
    });
}

/// Now and then the frame stack calls a function as a frame pops: what a line calls, or one of a
/// module without a file, often one that deletes itself on unload and may have been cleared.
void ReenteringHost::call_from_pop() {
    if (!open_ || depth_ >= kMaxDepth) return;
    unsigned const deed = random_() % 12;
    if (deed >= 2 || !count_hook_call(kNoticeHook)) return;
    note("Pop:");
    Counted const deeper(depth_);
    keep_what_is_raised("the frame stack", [&] {
        if (deed == 0) return call_a_name();
        std::vector<FakeModule*> modules = LooseModules(dispatcher());
        if (one_in(2)) {
            std::erase_if(modules,
                          [this](FakeModule const* module) { return !leaving_.contains(module); });
        }
        std::erase_if(modules, [](FakeModule const* module) {
            return module->get_FunctionHandles().empty();
        });
        if (modules.empty()) return;
        FakeModule const* const module = pick(modules);
        Gfh_GANTRO_fn* const function = pick(module->get_FunctionHandles());
        note("call " + std::string(function->get_hfuncname()) + " of " +
             narrow(module->get_hFullPath()) + (leaving_.contains(module) ? ", which leaves" : ""));
        call(function, 1);
    });
}

void ReenteringHost::choose_ways() {
    auto const go_on = [this](int& rounds_left, std::string const& way) {
        if (rounds_left > 0) {
            --rounds_left;
        } else if (one_in(kWayOdds)) {
            rounds_left = kWayRounds.first +
                          static_cast<int>(random_() % (kWayRounds.second - kWayRounds.first));
            note(way + " for " + std::to_string(rounds_left) + " rounds");
        }
        return rounds_left > 0;
    };
    if (!go_on(declines_file_, "the file kind declines a file")) {
        declined_file_.clear();
    } else if (declined_file_.empty()) {
        declined_file_ = pick(kDeclinableFiles);
        drop_module_of(declined_file_);
    }
    go_on(wraps_methods_, "the class system wraps its methods");
    go_on(asks_with_scratch_, "the class system asks with scratch handles");
    go_on(answers_other_names_, "the class system answers names with functions of others");
    go_on(remembers_answers_, "the class system remembers its answers until they go");
}

/// Has the module of a file, unless it is in use, delete itself, so that the file kind is asked for
/// the file again.
void ReenteringHost::drop_module_of(std::string const& file) {
    note("drop the module of " + file);
    auto const found = dispatcher().file_modules.find(intern(upath(file)));
    if (found == dispatcher().file_modules.end()) return;
    Glm_GANTRO_fn* const module = found->second;
    if (!IsIdle(*module)) return;
    if (!module->is_loaded()) module->load();
    leave_on_unload(*module);
    module->clear();
}

/// Makes the file's module, or a module of its own, looks at it and deletes it; at times it throws
/// at itself in between, and catches that.
bool ReenteringHost::decline_file(char16_t const* path) {
    if (!has_ways() || declines_file_ == 0 || narrow(path) != this->path(declined_file_)) {
        return false;
    }
    unsigned const way = random_() % 4;
    note(std::string("decline ") + declined_file_ + (way % 2 ? " with a module of its own" : "") +
         (way / 2 ? " after an error of its own" : ""));
    std::unique_ptr<Glm_GANTRO_fn_impl> module;
    if (way % 2) {
        auto* const own = new OwnModule(dispatcher(), nullptr);
        module.reset(own);
        if (one_in(2)) own->add("note", {}, {.is_public = false});
    } else {
        module.reset(new FakeFileModule(dispatcher(), path));
    }
    note("  its module has " + std::to_string(module->get_FunctionHandles().size()) + " functions");
    if (way / 2 == 0) return true;
    try {
        throw Unreadable{};
    } catch (Unreadable const&) {
        module.reset();
    }
    return true;
}

/// Answers a wrapper in its own module, which calls what it wraps as it is then, and deletes the
/// earlier wrappers that are not running.
Gfh_GANTRO_fn* ReenteringHost::wrap_method(int funcidx, GArgumentTypeIndexes const& types,
                                           Gfh_GANTRO_fn* method) {
    if (!has_ways() || !wraps_methods_ || !method || method->get_funcidx() != funcidx) {
        return method;
    }
    note("wrap the method " + std::string(method->get_hfuncname()));
    auto* const wrapper = new FakeFunction(own_module_, funcidx,
                                           {.typeidx = method->get_typeidx(), .is_public = false});
    wrapper->on_call = [this, funcidx, types](int nout, gxArray_tag** outs, int nin,
                                              gxArray_tag** ins) {
        ErrorRaiser raiser;
        auto& classes = dynamic_cast<host::ClassSystem&>(*dispatcher().object_system);
        Gfh_GANTRO_fn* const wrapped =
            classes.host::ClassSystem::FindMethod(funcidx, types, raiser);
        if (!wrapped) host::fail(kWrapperError, "The wrapped method has gone.");
        wrapped->dispatch(nout, outs, nin, ins);
    };
    std::vector<Gfh_GANTRO_fn*> earlier;
    std::erase_if(wrappers_, [&](Gfh_GANTRO_fn* old) {
        bool const idle = old->get_use_count() == 0;
        if (idle) earlier.push_back(old);
        return idle;
    });
    wrappers_.push_back(wrapper);
    for (Gfh_GANTRO_fn* old : earlier) {
        note("delete the wrapper before");
        delete old;
    }
    return wrapper;
}

/// A handle of the index, which the class system reads and deletes before it answers.
void ReenteringHost::ask_with_scratch(int funcidx) {
    if (!has_ways() || !asks_with_scratch_ || funcidx <= 0) return;
    note("make a scratch handle");
    std::unique_ptr<Gfh_GANTRO_fn> const scratch(
        new FakeFunction(own_module_, funcidx, {.is_public = false}));
    note("  of " + std::string(scratch->get_hfuncname()));
}

/// Now and then a function of another name, which a hook may delete later. Only names that the
/// host looks up are answered so, and never those of the steady call, whose answer is checked.
Gfh_GANTRO_fn* ReenteringHost::answer_another_name(int funcidx) {
    if (!has_ways() || !answers_other_names_ || !one_in(3)) return nullptr;
    std::string_view const name = dispatcher().get_hfuncname(funcidx);
    if (std::ranges::find(kNames, name) == kNames.end() ||
        std::ranges::find(kSteadyNames, name) != kSteadyNames.end()) {
        return nullptr;
    }
    std::vector<Gfh_GANTRO_fn*> others;
    for (Glm_GANTRO_fn const* module : dispatcher().load_modules) {
        if (!MayLeaveOnUnload(dispatcher(), *module)) continue;
        for (Gfh_GANTRO_fn* function : module->get_FunctionHandles()) {
            if (!function->get_parent() && function->get_funcidx() != funcidx) {
                others.push_back(function);
            }
        }
    }
    if (others.empty()) return nullptr;
    Gfh_GANTRO_fn* const other = pick(others);
    note("answer " + std::string(name) + " with " + other->get_hfuncname() + " of " +
         narrow(other->get_LoadModule()->get_hFullPath()));
    return other;
}

/// While the way holds, answers a name as it did before, until the function goes; else, now and
/// then, with a function of that name or another, which it then remembers.
Gfh_GANTRO_fn* ReenteringHost::answer_remembered(int funcidx) {
    if (!has_ways() || !remembers_answers_) return nullptr;
    std::string_view const name = dispatcher().get_hfuncname(funcidx);
    if (std::ranges::find(kNames, name) == kNames.end() || IsSteadyName(name)) return nullptr;
    if (auto const found = remembered_.find(funcidx); found != remembered_.end()) {
        // It may be going: only its base is asked.
        note("answer " + std::string(name) + " with the remembered " +
             found->second->get_hfuncname());
        return found->second;
    }
    if (!one_in(3)) return nullptr;
    std::vector<Gfh_GANTRO_fn*> functions = PassingFunctions(dispatcher());
    if (one_in(2)) {
        std::erase_if(functions, [&](Gfh_GANTRO_fn const* function) {
            return function->get_funcidx() != funcidx;
        });
    }
    if (functions.empty()) return nullptr;
    Gfh_GANTRO_fn* const function = pick(functions);
    note("answer " + std::string(name) + " with " + function->get_hfuncname() + " of " +
         narrow(function->get_LoadModule()->get_hFullPath()) + ", and remember it");
    follow(*function);
    remembered_[funcidx] = function;
    return function;
}

void ReenteringHost::follow(Gfh_GANTRO_fn& function) {
    if (!followed_.insert(&function).second) return;
    Gfh_GANTRO_fn const* const going = &function;
    function.add_clear_event_subscriber(std::function<void()>([this, going] {
        followed_.erase(going);
        std::erase_if(registrations_, [going](Registration const& registration) {
            return registration.function == going;
        });
        std::erase_if(remembered_, [going](auto const& entry) { return entry.second == going; });
    }));
}

void ReenteringHost::listen_for_release(Glm_GANTRO_fn& module) {
    if (!released_heard_.insert(&module).second) return;
    note("listen for the release of " + narrow(module.get_hFullPath()));
    module.addListener(std::make_shared<Released>(*this, &module).get());
}

void ReenteringHost::subscribe_to_clear(Gfh_GANTRO_fn& function) {
    std::string const name = function.get_hfuncname();
    std::string const what = "the clear event of " + name;
    note("subscribe to " + what);
    function.add_clear_event_subscriber(std::function<void()>([this, name, what] {
        look_from_notice(what, name, nullptr);
        hear_of_going(what);
    }));
}

/// A notice that something goes, which fails one time in two.
void ReenteringHost::hear_of_going(std::string const& what) {
    if (one_in(2)) return;
    note("fail to hear of " + what);
    ++going_errors_;
    host::fail(kGoingError, "The host fails to hear of " + what + ".");
}

/// What the event manager hands on, which the failing host left to warnings.
void ReenteringHost::hand_on(std::exception_ptr const& error) {
    host::Diagnostic const handed = error_of([&] { std::rethrow_exception(error); });
    std::string const& id = handed.id;
    note("the event manager hands on " + id +
         (id == host::error_id::kUnexpected ? ": " + handed.text : ""));
    if (id == kGoingError) ++going_errors_handed_on_;
}

}  // namespace test
