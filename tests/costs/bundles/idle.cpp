// A library of as many builtins as its manifest lists, none of which does anything.
#include "platform/bundles/bundle_entry.hpp"
#include "platform/interfaces/builtin_module.hpp"

namespace {

using namespace Brennvik::builtin;

void DoNothing(int /*nout*/, gxArray_tag** /*outs*/, int /*nin*/, gxArray_tag** /*ins*/) {}

class Idle final : public IBuiltinModule {
public:
    void initialize(BuiltinGuidMap& /*package_functions*/) override {}
    void terminate() override {}
    FileModuleFactory getConstructor(char16_t const* /*extension*/) override { return nullptr; }
    BuiltinFactory getBuiltinFactory(std::string const& /*guid*/) override {
        return MakeBuiltin<DoNothing>;
    }
};

}  // namespace

BVG_BUNDLE_SERVICE(IBuiltinModule, Idle)
