// A world whose class system and notification hook a test can script.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/interfaces/execution_stack.hpp"
#include "tests/support/fake_module.hpp"
#include "tests/support/world.hpp"

namespace test {

/// The host's class system, except where a hook is set.
struct ScriptedClasses : host::ClassSystem {
    // When `on_find_method` is set, its answer stands, even a null one, and the host's search is
    // not made. The hook sees neither the name nor the types, so a test that needs them must know
    // them already. It may report through `raiser`.
    Gfh_GANTRO_fn* FindMethod(int funcidx, GArgumentTypeIndexes const& types,
                              ErrorRaiser& raiser) override {
        // Counted before the hook is asked, so scripted answers are in the count too.
        ++method_searches;
        return on_find_method ? on_find_method(raiser)
                              : ClassSystem::FindMethod(funcidx, types, raiser);
    }
    // Shares `on_find_method` with FindMethod, so one hook answers both kinds of search, but this
    // one leaves `method_searches` alone.
    Gfh_GANTRO_fn* FindBuiltinMethod(int funcidx, int count, gxArray_tag** arguments,
                                     ErrorRaiser& raiser) override {
        return on_find_method ? on_find_method(raiser)
                              : ClassSystem::FindBuiltinMethod(funcidx, count, arguments, raiser);
    }
    Gfh_GANTRO_fn* FindMethodByName(std::u16string const& name, GArgumentTypeIndexes const& types,
                                    ErrorRaiser& raiser) override {
        // This hook only watches: the host's search follows it, unless the hook throws, which
        // leaves the search undone.
        if (on_find_method_by_name) on_find_method_by_name();
        return ClassSystem::FindMethodByName(name, types, raiser);
    }
    bool RecognizesName(char const* name, FindStaticMethod static_methods) override {
        return on_recognize ? on_recognize(name)
                            : ClassSystem::RecognizesName(name, static_methods);
    }
    // The hook runs before the base class records the method, so it sees the class system as it
    // was before the news. ForgetMethod keeps the same order.
    void NoteMethod(int typeidx, int funcidx) override {
        if (on_method_news) on_method_news("note", typeidx, funcidx);
        ClassSystem::NoteMethod(typeidx, funcidx);
    }
    void ForgetMethod(int typeidx, int funcidx) override {
        if (on_method_news) on_method_news("forget", typeidx, funcidx);
        ClassSystem::ForgetMethod(typeidx, funcidx);
    }
    Gfh_GANTRO_fn* FindFunctionForFuncidx(int funcidx) override {
        ++path_searches;
        if (on_path_search) on_path_search();
        // An entry in `functions` wins over the host's own answer. The test is for the key and not
        // the pointer, so an index mapped to null answers "no function" without asking the host.
        auto const own = functions.find(funcidx);
        return own != functions.end() ? own->second : ClassSystem::FindFunctionForFuncidx(funcidx);
    }
    char const* GetClassName(int typeidx) const override {
        if (on_class_name) on_class_name();
        return ClassSystem::GetClassName(typeidx);
    }
    bool IsClassType(int typeidx) const override {
        if (on_class_question) on_class_question();
        return ClassSystem::IsClassType(typeidx);
    }
    int GetDominantType(int count, gxArray_tag const* const* arguments, int flags,
                        IGantroFunctionTable const& table) const override {
        if (on_dominant_type) on_dominant_type();
        return ClassSystem::GetDominantType(count, arguments, flags, table);
    }
    int GetDominantTypeFromClassIds(int count, int const* class_ids, int flags,
                                    IGantroFunctionTable const& table) const override {
        if (on_dominant_type) on_dominant_type();
        return ClassSystem::GetDominantTypeFromClassIds(count, class_ids, flags, table);
    }
    void AppendMethodsForArgumentTypes(int funcidx, std::vector<Gfh_GANTRO_fn*>& handles,
                                       GArgumentTypeIndexes const& types) override {
        // A set hook replaces the host's list entirely; it gets `handles` as the caller passed it,
        // with whatever that already holds.
        if (on_append_methods) return on_append_methods(handles);
        ClassSystem::AppendMethodsForArgumentTypes(funcidx, handles, types);
    }
    void GetFunctionProducers(int, std::vector<FunctionProducer>& producers) override {
        ++producer_questions;
        // Each producer keeps its own copy of the pointer, so a later change to `produced` does
        // not alter producers already handed out. The name's index is ignored and the base class
        // is not asked.
        for (Gfh_GANTRO_fn* function : produced) producers.push_back([=] { return function; });
    }

    std::function<Gfh_GANTRO_fn*(ErrorRaiser&)> on_find_method;
    std::function<void()> on_find_method_by_name;  ///< before the resolver's method is searched
    std::function<bool(std::string_view)> on_recognize;
    std::function<void(std::string const& verb, int typeidx, int funcidx)> on_method_news;
    std::function<void()> on_path_search;
    // Gets neither the name nor the argument types.
    std::function<void(std::vector<Gfh_GANTRO_fn*>& handles)> on_append_methods;
    std::function<void()> on_class_question;
    std::function<void()> on_class_name;
    // Runs for both forms of the question, by arguments and by class indexes.
    std::function<void()> on_dominant_type;
    std::map<int, Gfh_GANTRO_fn*> functions;  ///< its own, by function index
    std::vector<Gfh_GANTRO_fn*> produced;     ///< for every name
    int producer_questions = 0;
    int path_searches = 0;    ///< one for each run of a collection, while caching is on
    int method_searches = 0;  ///< one for each lookup that missed the dispatch cache
};

/// An execution stack that logs every usage, whose usage question runs `asked` first if it is set.
struct AskingStack : IQueryableExecutionStack {
    // Null in every mode: this stack has no frames to walk.
    std::unique_ptr<IExecutionStackIterator> CreateIterator(Mode, int) const override {
        return nullptr;
    }
    bool SuppressesUsageLogging() const override {
        // Runs in the middle of the usage question, which lets a test act at that very point. The
        // answer stays false whatever it does.
        if (asked) asked();
        return false;
    }
    std::function<void()> asked;
};

// The base is deferred because the interpreter is built from `options`, and `classes` does not
// exist until this fixture's own members are made.
struct ScriptedWorldTest : DeferredWorldTest {
    ScriptedWorldTest() {
        options.class_system = classes;
        start();
    }
    // `classes`, `rebound` and `on_rebind` are destroyed before the World base. The dispatcher has
    // to go first, while the things it and its listener refer to still live.
    ~ScriptedWorldTest() override { stop(); }

    /// From now on the dispatcher's notices, one per handle, go to `rebound` and then `on_rebind`.
    void listen_for_rebinds() { dispatcher().takeOwnershipOfPathNotification(new Listener(*this)); }

    /// Starts anew with a builtin method of "double" in `lang`, which can be found but not run.
    void restart_with_builtin_method(std::string const& name) {
        // The bundle must be in place before the new interpreter is built. `name` goes into the
        // JSON as it is, so it must hold no quote or backslash. Handles from before the call are
        // gone with the old dispatcher, and a listener has to be set again.
        stop();
        add_bundle("methods", root.path("bin/tarvix64/builtins/lang.so"), R"({
            "bvbuiltin_path": "bin/tarvix64/builtins/methods.so", "bvbuiltin_module": "methods",
            "bvbuiltin_component": "host", "bvbuiltin_regxml": "methods",
            "bvbuiltins": {"call_rc_file": "", "extensions": [], "cls_reg": [], "pkg_reg": [],
                "fcn_reg": [{"toolbox_location": "lang",
                    "dominant_types": [{"guid": "m", "isb2pkgfcn": false, "type": "double"}],
                    "fcnname": ")" + name + R"("}]}})");
        start();
    }

    /// A function that only a test's hooks can answer.
    FakeFunction* unlisted_function(std::string_view name) {
        // Each call makes a new module, so two functions of the same name do not share one.
        return (new FakeModule(dispatcher()))->add(name, {}, {.is_public = false});
    }

    // The same object serves every restart, so hooks, counters and `functions` carry over.
    // Pointers kept in `functions` or `produced` do not outlive the dispatcher that owns them.
    std::shared_ptr<ScriptedClasses> const classes = std::make_shared<ScriptedClasses>();
    std::string const lang = root.path("toolbox/lang");  ///< the folder of the shipped builtins
    std::vector<Gfh_GANTRO_fn*> rebound;
    std::function<void(Gfh_GANTRO_fn*)> on_rebind;

private:
    struct Listener : gdPathNotification {
        explicit Listener(ScriptedWorldTest& fixture) : test(fixture) {}
        void function_rebind_notification(Gfh_GANTRO_fn* function) override {
            // Recorded before the hook runs, so `on_rebind` finds the function already last in
            // `rebound`.
            test.rebound.push_back(function);
            if (test.on_rebind) test.on_rebind(function);
        }
        ScriptedWorldTest& test;
    };
};

}  // namespace test
