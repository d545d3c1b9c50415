// The bundle that only the probe of the unit-test constructor registers.
#include "platform/bundles/bundle_entry.hpp"
#include "platform/interfaces/builtin_module.hpp"
#include "tests/support/fake_module.hpp"

namespace {

using namespace Brennvik::builtin;

void Answer(int /*nout*/, gxArray_tag** outs, int /*nin*/, gxArray_tag** /*ins*/) {
    outs[0] = gxCreateDoubleScalar(42);
}

class MockModule : public IBuiltinModule {
public:
    void initialize(BuiltinGuidMap& /*package_functions*/) override {}
    void terminate() override {}
    FileModuleFactory getConstructor(char16_t const* /*extension*/) override {
        return test::FakeFileModule::Create;
    }
    BuiltinFactory getBuiltinFactory(std::string const& guid) override {
        return guid == "answer" ? MakeBuiltin<Answer> : nullptr;
    }
};

}  // namespace

BVG_BUNDLE_SERVICE(IBuiltinModule, MockModule)
