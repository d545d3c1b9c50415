// Modules and functions whose behaviour a test supplies as lambdas.
//
//     auto* module = new test::FakeModule(dispatcher);  // the dispatcher owns it
//     auto* f = module->add("f", [](int, gxArray_tag** outs, int, gxArray_tag**) { ... });
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "g_dispatcher2/Gdispatcher.hpp"
#include "g_dispatcher2/Gfh_file.hpp"
#include "platform/arrays/classes.hpp"

namespace test {

using FakeCall = std::function<void(int nout, gxArray_tag** outs, int nin, gxArray_tag** ins)>;

/// What both kinds of function record, and what they run. An empty hook does nothing.
struct FakeFunctionHooks {
    FakeCall on_call;
    int calls = 0;

protected:
    void run_call(int nout, gxArray_tag** outs, int nin, gxArray_tag** ins) {
        ++calls;
        if (on_call) on_call(nout, outs, nin, ins);
    }
};

/// The same for both kinds of module. Attempts that throw are counted too.
struct FakeModuleHooks {
    std::function<void()> on_load;
    std::function<void()> on_unload;
    int loads = 0;
    int unloads = 0;

protected:
    void run_load() {
        ++loads;
        if (on_load) on_load();
    }
    void run_unload() {
        ++unloads;
        if (on_unload) on_unload();
    }
};

/// How a function is made; a parent makes it a local function.
struct FakeAspects {
    int typeidx = 0;
    bool is_public = true;
    int priority = 0;
    Gfh_GANTRO_fn* parent = nullptr;
};

class FakeFunction : public Gfh_GANTRO_fn_impl, public FakeFunctionHooks {
public:
    FakeFunction(Glm_GANTRO_fn_impl* module, int funcidx, FakeAspects const& aspects = {})
        : Gfh_GANTRO_fn_impl(module->get_dispatcher(), module, aspects.parent, funcidx,
                             aspects.typeidx, aspects.is_public, false, false, aspects.priority) {}

    void dispatch_gf(int nout, gxArray_tag** outs, int nin, gxArray_tag** ins) override {
        run_call(nout, outs, nin, ins);
    }
};

/// A module that is no code file. Its kind must not be FunctionType_Builtin.
class FakeModule : public Glm_GANTRO_fn_impl, public FakeModuleHooks {
public:
    explicit FakeModule(Gdispatcher& dispatcher, std::u16string const& path = u"%fake",
                        GANTRO_FunctionType kind = FunctionType_None)
        : Glm_GANTRO_fn_impl(&dispatcher, dispatcher.unicode_names->insert(path)), kind_(kind) {}
    /// A module without a full path.
    FakeModule(Gdispatcher& dispatcher, std::nullptr_t,
               GANTRO_FunctionType kind = FunctionType_None)
        : Glm_GANTRO_fn_impl(&dispatcher, nullptr), kind_(kind) {}

    /// A new function, public unless `aspects` says otherwise, which this module owns.
    FakeFunction* add(std::string_view name, FakeCall call = {}, FakeAspects const& aspects = {}) {
        Gdispatcher& dispatcher = *get_dispatcher();
        auto* function = new FakeFunction(
            this, dispatcher.set_hfuncname_to_funcidx(dispatcher.intern_name(name)), aspects);
        function->on_call = std::move(call);
        return function;
    }

    GANTRO_FunctionType get_FunctionType() const override { return kind_; }
    void load_gf() override { run_load(); }
    void unload_gf() override { run_unload(); }

private:
    GANTRO_FunctionType kind_;
};

/// A package function, in a module of its own, that stands for the file `method` names.
class FakeRedirect : public FakeFunction {
public:
    FakeRedirect(Gdispatcher& dispatcher, int funcidx)
        : FakeFunction(new FakeModule(dispatcher, u"%redirect", FunctionType_Redirect), funcidx) {}

    bool isPackageFunction() const override { return true; }
    gxMethod* getGxMethod() override { return &method; }
    bool get_which(char16_t const*& path, char16_t const*&, char16_t const*&) const override {
        path = method.full_path.c_str();
        return true;
    }

    gxMethod method;
};

class FakeFileFunction : public Gfh_file, public FakeFunctionHooks {
public:
    /// With function index 0 the module's path gives the function its identity.
    FakeFileFunction(Glm_file* module, Gfh_file* parent, int funcidx)
        : Gfh_file(module->get_dispatcher(), module, parent, funcidx, 0, false, false, false) {}

    void dispatch_file(int nout, gxArray_tag** outs, int nin, gxArray_tag** ins) override {
        run_call(nout, outs, nin, ins);
    }
};

/// The module of a code file, made with its main function. It never reads the file.
class FakeFileModule : public Glm_file, public FakeModuleHooks {
public:
    FakeFileModule(Gdispatcher& dispatcher, std::u16string const& path,
                   GANTRO_FunctionType kind = FunctionType_CodeFile)
        : Glm_file(&dispatcher, dispatcher.unicode_names->insert(path)),
          main(new FakeFileFunction(this, nullptr, 0)),
          kind_(kind) {}

    /// A FileModuleFactory.
    static Glm_file* Create(Gdispatcher* dispatcher, char16_t const* path) {
        return new FakeFileModule(*dispatcher, path);
    }

    FakeFileFunction* add_local(std::string_view name) {
        Gdispatcher& dispatcher = *get_dispatcher();
        return new FakeFileFunction(
            this, main, dispatcher.set_hfuncname_to_funcidx(dispatcher.intern_name(name)));
    }

    GANTRO_FunctionType get_FunctionType() const override { return kind_; }
    void load_file() override { run_load(); }
    void unload_file() override { run_unload(); }

    FakeFileFunction* const main;

private:
    GANTRO_FunctionType kind_;
};

}  // namespace test
