// The smallest host: no classes, no files, and one function that it registers itself.
#include <g_dispatcher2/Gdispatcher.hpp>
#include <g_dispatcher2/Gfh_GANTRO_fn_impl.hpp>
#include <iostream>
#include <platform/components/components.hpp>
#include <platform/context/context.hpp>
#include <platform/search_path/path_manager.hpp>

namespace {

/// A class system that knows only the fundamental classes, and no methods.
class NoClasses final : public IGObjectSystem {
    using Function = Gfh_GANTRO_fn;
    using Name = std::u16string;
    using Table = IGantroFunctionTable;
    using Types = GArgumentTypeIndexes;

    void AttachDispatcher(Gdispatcher*) override {}
    void DetachDispatcher() override {}
    int GetTypeIndex(char const*) override { return 0; }
    int FindClassIndex(char const*) override { return 0; }
    char const* GetClassName(int) const override { return ":all:"; }
    bool IsClassType(int) const override { return false; }
    int GetDominantType(int, gxArray_tag const* const* ins, int, Table const&) const override {
        return gxGetClassIndex(ins[0]);
    }
    int GetDominantTypeFromClassIds(int, int const* ids, int, Table const&) const override {
        return ids[0];
    }
    Function* FindMethod(int, Types const&, ErrorRaiser&) override { return nullptr; }
    Function* FindMethodByName(Name const&, Types const&, ErrorRaiser&) override { return nullptr; }
    Function* FindBuiltinMethod(int, int, gxArray_tag**, ErrorRaiser&) override { return nullptr; }
    void AppendMethodsForArgumentTypes(int, std::vector<Function*>&, Types const&) override {}
    void NoteMethod(int, int) override {}
    void ForgetMethod(int, int) override {}
    Function* FindFunctionForFuncidx(int) override { return nullptr; }
    void GetFunctionProducers(int, std::vector<FunctionProducer>&) override {}
    bool RecognizesName(char const*, FindStaticMethod) override { return false; }
    Function* FindContextFunctionA(Name const&, LookupContext const&) override { return nullptr; }
    Function* FindContextFunctionB(Name const&, LookupContext const&) override { return nullptr; }
    Function* FindContextFunctionC(Name const&, LookupContext const&) override { return nullptr; }
    void AddBuiltinMethod(Function*) override {}
    void SetInheritable(int) override {}
    void CallBuiltin(char const*, int, gxArray_tag**, int, gxArray_tag**) override {}
    void ClearOpaqueLoadModules() override {}
    void ClearClass(char const*) override {}
};

class Answer final : public Gfh_GANTRO_fn_impl {
public:
    explicit Answer(Gdispatcher& dispatcher)
        : Gfh_GANTRO_fn_impl(&dispatcher, new Glm_GANTRO_fn_impl(&dispatcher, nullptr), nullptr,
                             dispatcher.set_sfuncname_to_funcidx(u"answer"), 0, /*is_public=*/true,
                             false, false, 0) {}

    void dispatch_gf(int, gxArray_tag** outs, int, gxArray_tag**) override {
        outs[0] = gxCreateDoubleScalar(42);
    }
};

}  // namespace

int main() {
    using namespace Brennvik::GantroComponents;
    using namespace Brennvik::PathManagement;
    NoClasses classes;

    velmar::jvr::Context context;
    velmar::jvr::ActiveContext const active(&context);
    auto const events = gnutil::eventmgr::createLocalEventMgr();
    auto const registry = CreateAndSetComponentRegistry(events, GetCurrentPathFactory());
    SetMainSearchPathManager(
        CreateMainSearchPathManager(events, registry, CreateSearchableComponentFactory(registry)));

    _namehash_context names;
    Gdispatcher dispatcher(classes, events, nullptr, nullptr, &names, nullptr, nullptr);
    dispatcher.ConfigureGCOSAndBuiltin(nullptr, nullptr);
    new Answer(dispatcher);

    int const name = dispatcher.set_sfuncname_to_funcidx(u"answer");
    gxArray_tag** const no_inputs = nullptr;
    matrix::unique_gxarray_ptr result;
    dispatcher.lookup(nullptr, name, 0, no_inputs, Gdispatcher::Throw)
        ->dispatch(1, &result, 0, no_inputs);

    std::cout << "answer: " << gxGetScalar(result.get()) << '\n';
    return gxGetScalar(result.get()) == 42 ? 0 : 1;
}
