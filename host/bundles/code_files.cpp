// The bundle that registers the extension ".g".
#include "host/code_file.hpp"
#include "platform/bundles/bundle_entry.hpp"

namespace {

using namespace Brennvik::builtin;

/// It keeps no state, so its files can still unload after it was terminated.
class CodeFiles final : public IBuiltinModule {
public:
    void initialize(BuiltinGuidMap& /*package_functions*/) override {}
    void terminate() override {}
    FileModuleFactory getConstructor(char16_t const* extension) override {
        return extension == std::u16string_view(u"g") ? host::make_code_file : nullptr;
    }
    BuiltinFactory getBuiltinFactory(std::string const& /*guid*/) override { return nullptr; }
};

}  // namespace

BVG_BUNDLE_SERVICE(IBuiltinModule, CodeFiles)
