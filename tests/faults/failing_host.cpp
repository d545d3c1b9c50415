/*
 * Puts a failure point in front of the hooks that the dispatcher calls on its host: each such hook
 * hands its name to one callback, which may throw, and then does its ordinary work. Hooks find the
 * callback through `current_host`, which is set by the constructor and cleared by the destructor
 * once the host has stopped. Options are filled in before the host starts, while `configure()`
 * installs what needs a dispatcher that already exists. `left_open()` then combines the counts
 * kept by the logger and the frame stack with the dispatcher's own state, to tell what a failure
 * left unbalanced.
 */
#include "tests/faults/failing_host.hpp"

#include <fstream>

#include "g_dispatcher2/GxArrayLeakingUtil.hpp"
#include "platform/errors/raise.hpp"
#include "platform/settings/interrupts.hpp"
#include "tests/builtin/bundles/scripted.hpp"
#include "tests/support/fake_module.hpp"

namespace test {
namespace {

using namespace Brennvik::builtin;
using LeakGuard = Brennvik::builtin_leak_assert_guard;

// The guids are matched by `Library::getBuiltinFactory`, so they must change together. Only
// `width` has a "type", which ties it to "char".
constexpr char kKitManifest[] = R"({
    "bvbuiltin_path": "kit", "bvbuiltin_module": "kit", "bvbuiltin_component": "test",
    "bvbuiltins": {"call_rc_file": "setup", "extensions": [], "cls_reg": [], "pkg_reg": [],
        "fcn_reg": [
            {"fcnname": "echo", "toolbox_location": "lang",
             "dominant_types": [{"guid": "echo", "isb2pkgfcn": false}]},
            {"fcnname": "width", "toolbox_location": "lang",
             "dominant_types": [{"guid": "width", "isb2pkgfcn": false, "type": "char"}]}]}})";

constexpr char kNotesManifest[] = R"({
    "bvbuiltin_path": "notes", "bvbuiltin_module": "notes", "bvbuiltin_component": "test",
    "bvbuiltins": {"call_rc_file": "", "fcn_reg": [], "cls_reg": [], "pkg_reg": [],
        "extensions": [{"extension": ".t", "precedence": "0x20"}]}})";

/// Factories take no argument through which they could find it.
FailingHost* current_host = nullptr;

// Reads the pointer unchecked, so a `FailingHost` must exist whenever a hook can run. What the
// callback throws passes straight to the hook's caller.
void Reach(char const* hook) { current_host->reach(hook); }

// ---- The libraries

/// The answer is made first, so that a call that fails leaves an array behind.
void Answer(char const* hook, std::string_view text, gxArray_tag** outs) {
    outs[0] = gxCreateString(text);
    Reach(hook);
}

void Echo(int, gxArray_tag** outs, int, gxArray_tag**) { Answer("builtin call", "echo", outs); }
void Width(int, gxArray_tag** outs, int, gxArray_tag**) { Answer("builtin call", "width", outs); }

// The entry is a template argument rather than a captured value, so each builtin gets a plain
// function of its own, and both have the same type in the choice made by `getBuiltinFactory`.
template <auto entry>
std::shared_ptr<BuiltinFcn> MakeFailingBuiltin() {
    Reach("builtin factory");
    return MakeBuiltin<entry>();
}

// Nothing is read from the file here; that waits for the load. Null means that the file is
// declined.
Glm_file* MakeNote(Gdispatcher* dispatcher, char16_t const* path) {
    Reach("file factory");
    // An empty `declines_file` declines nothing. Both this and the failure point come before the
    // allocation, so neither way out leaves a module behind.
    if (auto const& declines = current_host->declines_file; declines && declines(path)) {
        return nullptr;
    }
    auto* const note = new FakeFileModule(*dispatcher, path);
    // The lambdas capture by value, so they share this one string through copies of the pointer:
    // load fills it, a call answers it and unload empties it.
    auto const text = std::make_shared<std::string>();
    note->on_load = [=] {
        Reach("load_file");
        // Only the first line is kept: a file of "one" and "two" on separate lines answers "one".
        // If the file can't be opened, getline leaves the text as it was.
        std::getline(std::ifstream(narrow(path)), *text);
    };
    note->on_unload = [=] {
        // A failure here comes before the clear, so the old text stays.
        Reach("unload_file");
        text->clear();
    };
    note->main->on_call = [=](int, gxArray_tag** outs, int, gxArray_tag**) {
        Answer("file call", *text, outs);
    };
    return note;
}

struct Library final : IBuiltinModule {
    Library() { Reach("service factory"); }

    void initialize(BuiltinGuidMap&) override { Reach("initialize"); }
    void terminate() override { Reach("terminate"); }
    FileModuleFactory getConstructor(char16_t const*) override {
        Reach("getConstructor");
        return MakeNote;
    }
    // Any guid other than "echo" gets `Width`, which is enough for the two that the kit manifest
    // lists.
    BuiltinFactory getBuiltinFactory(std::string const& guid) override {
        Reach("getBuiltinFactory");
        return guid == "echo" ? MakeFailingBuiltin<Echo> : MakeFailingBuiltin<Width>;
    }
};

// ---- The class system

#define FAILING(operation, ...) return Reach(#operation), ClassSystem::operation(__VA_ARGS__)

// Most overrides use `FAILING`, which spells the method's name as the hook name and joins two
// calls with a comma: the failure point runs first, and the base class's result is returned. The
// same form serves methods that return void. Overrides written out in full need another order or
// let the test change the answer.
class Classes final : public host::ClassSystem {
    using Function = Gfh_GANTRO_fn;
    using Name = std::u16string;
    using Table = IGantroFunctionTable;
    using Types = GArgumentTypeIndexes;

    void AttachDispatcher(Gdispatcher* dispatcher) override {
        // Stored before the failure point, because `GetTypeIndex` reads it and may be called
        // during the base class's attach.
        dispatcher_ = dispatcher;
        FAILING(AttachDispatcher, dispatcher);
    }
    void DetachDispatcher() override {
        // The base class detaches first, so a failure raised here finds that work already done.
        ClassSystem::DetachDispatcher();
        Reach("DetachDispatcher");
    }
    int GetTypeIndex(char const* name) override {
        // A zero `builtin_funcidx` is taken to mean that manifests are still being read, when a
        // failure would end the process.
        bool const reading_manifests = dispatcher_->builtin_funcidx == 0;
        if (!reading_manifests) Reach("GetTypeIndex");
        return ClassSystem::GetTypeIndex(name);
    }
    int FindClassIndex(char const* name) override { FAILING(FindClassIndex, name); }
    char const* GetClassName(int typeidx) const override { FAILING(GetClassName, typeidx); }
    bool IsClassType(int typeidx) const override { FAILING(IsClassType, typeidx); }
    int GetDominantType(int count, gxArray_tag const* const* arguments, int flags,
                        Table const& table) const override {
        FAILING(GetDominantType, count, arguments, flags, table);
    }
    int GetDominantTypeFromClassIds(int count, int const* class_ids, int flags,
                                    Table const& table) const override {
        FAILING(GetDominantTypeFromClassIds, count, class_ids, flags, table);
    }
    Function* FindMethod(int funcidx, Types const& types, ErrorRaiser& raiser) override {
        Reach("FindMethod");
        Function* const method = ClassSystem::FindMethod(funcidx, types, raiser);
        auto const& answer = current_host->method_answer;
        // A `method_answer` that is set has the last word, even when it answers null over a method
        // that was found.
        return answer ? answer(funcidx, types, method) : method;
    }
    Function* FindMethodByName(Name const& name, Types const& types, ErrorRaiser& raiser) override {
        FAILING(FindMethodByName, name, types, raiser);
    }
    Function* FindBuiltinMethod(int funcidx, int count, gxArray_tag** arguments,
                                ErrorRaiser& raiser) override {
        FAILING(FindBuiltinMethod, funcidx, count, arguments, raiser);
    }
    void AppendMethodsForArgumentTypes(int funcidx, std::vector<Function*>& handles,
                                       Types const& types) override {
        FAILING(AppendMethodsForArgumentTypes, funcidx, handles, types);
    }
    void NoteMethod(int typeidx, int funcidx) override { FAILING(NoteMethod, typeidx, funcidx); }
    void ForgetMethod(int typeidx, int funcidx) override {
        FAILING(ForgetMethod, typeidx, funcidx);
    }
    // Runs in a fixed order: failure point, `before_function_for_funcidx`, the base class's
    // search, then `function_answer`, which may replace the result, also with null.
    Function* FindFunctionForFuncidx(int funcidx) override {
        Reach("FindFunctionForFuncidx");
        if (auto const& before = current_host->before_function_for_funcidx) before(funcidx);
        Function* const function = ClassSystem::FindFunctionForFuncidx(funcidx);
        auto const& answer = current_host->function_answer;
        return answer ? answer(funcidx, function) : function;
    }
    void GetFunctionProducers(int funcidx, std::vector<FunctionProducer>& producers) override {
        FAILING(GetFunctionProducers, funcidx, producers);
    }
    bool RecognizesName(char const* name, FindStaticMethod static_methods) override {
        FAILING(RecognizesName, name, static_methods);
    }
    Function* FindContextFunctionA(Name const& name, LookupContext const& context) override {
        FAILING(FindContextFunctionA, name, context);
    }
    Function* FindContextFunctionB(Name const& name, LookupContext const& context) override {
        Reach("FindContextFunctionB");
        auto const& answer = current_host->context_function;
        // Unlike the other answers, null here is not final: the base class's search follows.
        if (Function* function = answer ? answer(name) : nullptr) return function;
        return ClassSystem::FindContextFunctionB(name, context);
    }
    Function* FindContextFunctionC(Name const& name, LookupContext const& context) override {
        FAILING(FindContextFunctionC, name, context);
    }
    void CallBuiltin(char const* name, int nout, gxArray_tag** outs, int nin,
                     gxArray_tag** ins) override {
        FAILING(CallBuiltin, name, nout, outs, nin, ins);
    }
    void ClearOpaqueLoadModules() override { FAILING(ClearOpaqueLoadModules); }
    void ClearClass(char const* name) override { FAILING(ClearClass, name); }

    Gdispatcher const* dispatcher_ = nullptr;
};

#undef FAILING

// ---- The listeners

struct Notification final : gdPathNotification {
    explicit Notification(bool batched) { use_refresh_notification = batched; }

    void refresh_notification(int, int*, int*) override { Reach("refresh_notification"); }
    void function_rebind_notification(Gfh_GANTRO_fn* function) override {
        // First, as the hook may delete the handle.
        if (auto const& heard = current_host->rebind_notice) heard(function);
        Reach("function_rebind_notification");
    }
    // Has no call to `Reach`, since this notice may not fail.
    void function_delete_notification(Gfh_GANTRO_fn* function) override {
        if (auto const& heard = current_host->delete_notice) heard(function);
    }
};

struct UnloadListener final : IGlmUnloadEventListener {
    void lmUnloaded() override { Reach("lmUnloaded"); }
    void lmReleased() override {}
};

}  // namespace

struct FailingHost::Logger final : gdLogging {
    bool log_function_entry(Gfh_GANTRO_fn*) override {
        Reach("log_function_entry");
        // Counted after the failure point, so an entry that fails is never counted as open. Two
        // entries and one exit leave 1, which `left_open()` reports.
        ++open_entries;
        return true;
    }
    void log_function_exit(Gfh_GANTRO_fn*) override { --open_entries; }

    int open_entries = 0;
};

/// Stands before the host's own two stacks.
struct FailingHost::Stack final : IExecutionFrameStack, IQueryableExecutionStack {
    // Copies the dispatcher's present stacks, so it must be built before `configure()` puts this
    // object in their place; otherwise it would forward to itself.
    explicit Stack(Gdispatcher const& dispatcher)
        : frames(dispatcher.frame_stack), queries(dispatcher.execution_stack) {}

    void Push(IExecutionFrame* frame) override {
        Reach("Push");
        frames->Push(frame);
        // Comes last, so that a push that throws, here or in the host's stack, leaves the depth
        // unchanged.
        ++depth;
    }
    void Pop() override {
        --depth;
        frames->Pop();
        // Runs once the frame is gone from both the count and the host's stack, so that a call
        // made from here pushes and pops on a consistent stack.
        if (auto const& popped = current_host->popped) popped();
    }
    std::unique_ptr<IExecutionStackIterator> CreateIterator(Mode mode, int skip) const override {
        Reach("CreateIterator");
        return queries->CreateIterator(mode, skip);
    }
    bool SuppressesUsageLogging() const override { return false; }

    std::shared_ptr<IExecutionFrameStack> frames;
    std::shared_ptr<IQueryableExecutionStack> queries;
    int depth = 0;
};

// `World(Deferred)` leaves the start for later, which gives the body time to add the bundles and
// set the options. The logger is passed as a raw pointer and stays owned by this object.
FailingHost::FailingHost(Setup setup, std::function<void(std::string const&)> on_hook)
    : World(Deferred), reach(std::move(on_hook)), setup_(setup), logger_(new Logger) {
    current_host = this;
    add_bundle("kit", SCRIPTED_BUNDLE, kKitManifest);
    add_bundle("notes", SCRIPTED_BUNDLE, kNotesManifest);
    options.class_system = std::make_shared<Classes>();
    options.logger = logger_.get();
    options.stacks = setup.stacks;
    ruvo::setSink([](auto const&, auto const&) { Reach("usage record"); });
    LeakGuard::SetGxArrayLeakIndicator(true);
}

FailingHost::~FailingHost() {
    // Must come first: hooks that run during the stop still use `current_host`, the logger and the
    // stack, and these members are destroyed before the `World` base.
    stop();
    current_host = nullptr;
}

void FailingHost::configure() {
    Gdispatcher& configured = dispatcher();
    configured.takeOwnershipOfPathNotification(new Notification(setup_.batched_notices));
    configured.breakpoint_stop_callback = [](auto const&, bool) { Reach("breakpoint stop"); };
    configured.nan_inf_check_callback = [](int, gxArray_tag**) {
        Reach("NaN check");
        return true;
    };
    if (setup_.stacks) {
        // One object takes both roles, so pushes and stack queries pass through the same place.
        // Without `setup_.stacks`, `stack_` stays null and the dispatcher keeps what it had.
        stack_ = std::make_shared<Stack>(configured);
        configured.frame_stack = stack_;
        configured.execution_stack = stack_;
    }
}

void FailingHost::listen_for_unload(std::string_view file) {
    function(file)->get_LoadModule()->addListener(std::make_shared<UnloadListener>().get());
}

// An empty result means that everything checked is balanced. Each entry is a phrase for a test's
// failure message, and the calls only read state, so it can be asked after every round.
std::vector<std::string> FailingHost::left_open() {
    std::vector<std::string> open;
    auto const note = [&](bool is_open, std::string what) {
        if (is_open) open.push_back(std::move(what));
    };
    note(stack_ && stack_->depth != 0, "a frame on the host's stack");
    note(logger_->open_entries != 0, "a logged entry");
    note(ktInterruptMode::current() != ktInterruptMode::on, "the interrupt mode");
    note(LeakGuard::GetIsGxArrayLeaking(), "a leaked array");

    Gdispatcher const* const current = Gdispatcher::getDispatcher();
    // With no current dispatcher, only the checks above apply.
    if (!current) return open;
    note(current->frame_list != nullptr, "a frame on the dispatcher's list");
    // One context is the resting state, so both 0 and 2 are reported.
    note(current->class_contexts.size() != 1, "a class context");
    note(!current->caching, "the caching switch");
    for (Glm_GANTRO_fn const* module : current->load_modules) {
        std::string const name = narrow(module->get_hFullPath());
        note(module->is_loading(), "the load of " + name);
        note(module->get_use_count() != 0, "a use of " + name);
        for (Gfh_GANTRO_fn const* function : module->get_FunctionHandles()) {
            // Adds one entry for each function in use, so two such functions of a module give the
            // same phrase twice, beside any entry for the module itself.
            note(function->get_use_count() != 0, "a use of a function of " + name);
        }
    }
    return open;
}

}  // namespace test

// Stands outside the namespace but in this file, as `Reach` is visible only here. A failure comes
// before the push, so the list of services is left unchanged.
void RegisterScriptedServices(std::vector<cppmicroservices::ServiceFactory>& services) {
    test::Reach("open library");
    services.push_back(
        cppmicroservices::MakeService<Brennvik::builtin::IBuiltinModule, test::Library>);
}
