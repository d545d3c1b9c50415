// A world whose class system and notification hook a test can script.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "tests/support/fake_module.hpp"
#include "tests/support/world.hpp"

namespace test {

/// The host's class system, except where a hook is set.
struct ScriptedClasses : host::ClassSystem {
    Gfh_GANTRO_fn* FindMethod(int funcidx, GArgumentTypeIndexes const& types,
                              ErrorRaiser& raiser) override {
        ++method_searches;
        return on_find_method ? on_find_method(raiser)
                              : ClassSystem::FindMethod(funcidx, types, raiser);
    }
    Gfh_GANTRO_fn* FindBuiltinMethod(int funcidx, int count, gxArray_tag** arguments,
                                     ErrorRaiser& raiser) override {
        return on_find_method ? on_find_method(raiser)
                              : ClassSystem::FindBuiltinMethod(funcidx, count, arguments, raiser);
    }
    bool RecognizesName(char const* name, FindStaticMethod static_methods) override {
        return on_recognize ? on_recognize(name)
                            : ClassSystem::RecognizesName(name, static_methods);
    }

    std::function<Gfh_GANTRO_fn*(ErrorRaiser&)> on_find_method;
    std::function<bool(std::string_view)> on_recognize;
    int method_searches = 0;  ///< one for each lookup that missed the dispatch cache
};

struct ScriptedWorldTest : DeferredWorldTest {
    ScriptedWorldTest() {
        options.class_system = classes;
        start();
    }
    ~ScriptedWorldTest() override { stop(); }

    /// From now on the dispatcher's notices, one per handle, go to `rebound` and then `on_rebind`.
    void listen_for_rebinds() { dispatcher().takeOwnershipOfPathNotification(new Listener(*this)); }

    /// A function that only a test's hooks can answer.
    FakeFunction* unlisted_function(std::string_view name) {
        return (new FakeModule(dispatcher()))->add(name, {}, {.is_public = false});
    }

    std::shared_ptr<ScriptedClasses> const classes = std::make_shared<ScriptedClasses>();
    std::vector<Gfh_GANTRO_fn*> rebound;
    std::function<void(Gfh_GANTRO_fn*)> on_rebind;

private:
    struct Listener : gdPathNotification {
        explicit Listener(ScriptedWorldTest& fixture) : test(fixture) {}
        void function_rebind_notification(Gfh_GANTRO_fn* function) override {
            test.rebound.push_back(function);
            if (test.on_rebind) test.on_rebind(function);
        }
        ScriptedWorldTest& test;
    };
};

}  // namespace test
