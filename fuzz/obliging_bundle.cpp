// The library beside a fuzzed manifest: it has code for every guid, and knows no kind of file.
#include "platform/arrays/array.hpp"
#include "platform/bundles/bundle_entry.hpp"
#include "platform/interfaces/builtin_module.hpp"

namespace {

using namespace Brennvik::builtin;

void answer(int /*nout*/, gxArray_tag** outs, int /*nin*/, gxArray_tag** /*ins*/) {
    outs[0] = gxCreateDoubleScalar(1);
}

class Obliging final : public IBuiltinModule {
public:
    void initialize(BuiltinGuidMap& /*package_functions*/) override {}
    void terminate() override {}
    FileModuleFactory getConstructor(char16_t const* /*extension*/) override { return nullptr; }
    BuiltinFactory getBuiltinFactory(std::string const& /*guid*/) override {
        return MakeBuiltin<answer>;
    }
};

}  // namespace

BVG_BUNDLE_SERVICE(IBuiltinModule, Obliging)
