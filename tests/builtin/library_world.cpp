#include "tests/builtin/library_world.hpp"

#include <cstdlib>
#include <iostream>

#include "dispatcher/FuncidxTuple.hpp"
#include "tests/builtin/bundles/scripted.hpp"
#include "tests/support/fake_module.hpp"

namespace test {
namespace {

using namespace Brennvik::builtin;

LibraryWorld* current_world = nullptr;

/// A factory takes no arguments, so it makes the function that was asked for last.
std::string guid_asked_for;

class ScriptedFunction : public BuiltinFcn {
public:
    ScriptedFunction() { current_world->report("make " + guid_); }

    void invoke(int nout, gxArray_tag** outs, int nin, gxArray_tag** ins) override {
        std::string event = "call " + guid_;
        for (int i = 0; i < nin; ++i) event += " " + narrow(gxGetChars(ins[i]));
        current_world->report(event);
        if (nout > 0) outs[0] = gxCreateString(guid_);
    }

private:
    std::string guid_ = guid_asked_for;
};

class ScriptedModule : public IBuiltinModule {
public:
    void initialize(BuiltinGuidMap& package_functions) override {
        current_world->package_functions = &package_functions;
        current_world->report("initialize");
    }
    void terminate() override { current_world->report("terminate"); }

    FileModuleFactory getConstructor(char16_t const* extension) override {
        current_world->report("constructor " + narrow(extension));
        return extension[0] == u'z' ? nullptr : FakeFileModule::Create;
    }

    BuiltinFactory getBuiltinFactory(std::string const& guid) override {
        guid_asked_for = guid;
        if (guid == "absent") return nullptr;
        if (guid == "hollow") return [] { return std::shared_ptr<BuiltinFcn>(); };
        return []() -> std::shared_ptr<BuiltinFcn> { return std::make_shared<ScriptedFunction>(); };
    }
};

std::string JsonArray(std::vector<std::string> const& items, std::string const& before = {},
                      std::string const& after = {}) {
    std::string text;
    for (std::string const& item : items)
        text += (text.empty() ? "" : ", ") + before + item + after;
    return "[" + text + "]";
}

std::string NameArray(std::vector<std::string> const& names) {
    return JsonArray(names, R"({"name": ")", R"("})");
}

[[noreturn]] void RunAndExit(std::function<void()> const& body) {
    body();
    // Only standard error reaches the parent process.
    auto const& result = *testing::UnitTest::GetInstance()->current_test_info()->result();
    for (int i = 0; i < result.total_part_count(); ++i) std::cerr << result.GetTestPartResult(i);
    std::exit(result.Failed() ? EXIT_FAILURE : EXIT_SUCCESS);
}

}  // namespace

std::string Manifest::text(std::string const& name) const {
    return R"({"bvbuiltin_path": "lib/)" + name + R"(", "bvbuiltin_module": ")" + name +
           R"(", "bvbuiltin_component": ")" + name + R"( part", "bvbuiltin_regxml": ")" + name +
           R"(.xml", "bvbuiltins": {"call_rc_file": ")" + startup + R"(", "extensions": )" +
           JsonArray(extensions) + R"(, "fcn_reg": )" + JsonArray(functions) + R"(, "cls_reg": )" +
           NameArray(classes) + R"(, "pkg_reg": )" + NameArray(packages) + "}}";
}

std::string Function(std::string const& name, std::string const& keys,
                     std::string const& toolbox_location) {
    return R"({"fcnname": ")" + name + R"(", "toolbox_location": ")" + toolbox_location +
           R"(", "dominant_types": [{"isb2pkgfcn": false, "guid": ")" + name + '"' +
           (keys.empty() ? "" : ", " + keys) + "}]}";
}

std::string Replaced(std::string text, std::string const& from, std::string const& to) {
    return text.replace(text.find(from), from.size(), to);
}

LibraryWorld::LibraryWorld()
    : World(Deferred), services{cppmicroservices::MakeService<IBuiltinModule, ScriptedModule>} {
    current_world = this;
    remove_shipped_bundles();
}

LibraryWorld::~LibraryWorld() {
    stop();
    current_world = nullptr;
}

void LibraryWorld::add_library(std::string const& name, Manifest const& manifest) {
    add_library_text(name, manifest.text(name));
}

void LibraryWorld::add_library_text(std::string const& name, std::string const& manifest) {
    root.remove("bin/tarvix64/builtins/" + name + ".so");
    add_bundle(name, SCRIPTED_BUNDLE, manifest);
}

std::string LibraryWorld::location(std::string const& name) const {
    return root.path("bin/tarvix64/builtins/" + name + ".so");
}

Gfh_GANTRO_fn* LibraryWorld::builtin(std::string const& name) {
    auto const& handles = RecordOf(dispatcher(), index(name)).publics;
    return handles.empty() ? nullptr : handles.front();
}

void LibraryWorld::report(std::string const& event) {
    events_.push_back(event);
    if (auto const action = hooks_[event]) action();
}

void InOwnProcess(std::function<void()> const& body) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunAndExit(body), testing::ExitedWithCode(EXIT_SUCCESS), "");
}

}  // namespace test

void RegisterScriptedServices(std::vector<cppmicroservices::ServiceFactory>& services) {
    test::current_world->report("open");
    services = test::current_world->services;
}
