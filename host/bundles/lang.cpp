// The bundle of the builtins. In its manifest each builtin's guid is its name.
#include <algorithm>

#include "g_dispatcher2/builtin_info.hpp"
#include "g_dispatcher2/commands.hpp"
#include "host/bundles/host_builtins.hpp"
#include "platform/bundles/bundle_entry.hpp"
#include "platform/interfaces/builtin_module.hpp"

namespace {

using namespace Brennvik::builtin;
namespace info = g_dispatcher::builtin;

void builtin_info(int nout, gxArray_tag** outs, int nin, gxArray_tag** ins) {
    info::GetBuiltinInfos(nout, outs, nin, const_cast<gxArray_tag const**>(ins));
}

/// Gives the usual signature to a command that fills owning outputs.
template <auto command>
void with_raw_outputs(int nout, gxArray_tag** outs, int nin, gxArray_tag** ins) {
    std::vector<matrix::unique_gxarray_ptr> owned(std::max(nout, 1));
    command(nout, owned.data(), nin, ins);
    for (auto& output : owned) *outs++ = output.release();
}

constexpr std::pair<std::string_view, BuiltinFactory> kBuiltins[] = {
    {"builtin", MakeBuiltin<gdBuiltinAsBuiltinFcn>},
    {"builtininfo", MakeBuiltin<builtin_info>},
    {"builtinproperties", MakeBuiltin<with_raw_outputs<info::getProperties>>},
    {"builtinproperty", MakeBuiltin<with_raw_outputs<info::getProperty>>},
    {"clear", MakeBuiltin<host::builtins::clear>},
    {"disp", MakeBuiltin<host::builtins::disp>},
    {"evalin", MakeBuiltin<host::builtins::evalin>},
    {"feval", MakeBuiltin<host::builtins::feval>},
    {"filemarker", MakeBuiltin<gdFileMarker>},
    {"gantropath", MakeBuiltin<gdFullGantropathFcn>},
    {"gfilename", MakeBuiltin<gdFullGfilename>},
    {"gislocked", MakeBuiltin<gdGIsLockedFcn>},
    {"glock", MakeBuiltin<gdGLockFcn>},
    {"gunlock", MakeBuiltin<gdGUnLockFcn>},
    {"inmem", MakeBuiltin<gdInMem>},
    {"leakarray", MakeBuiltin<BuiltinGenerateGxArrayLeak>},
    {"object", MakeBuiltin<host::builtins::object>},
    {"plus", MakeBuiltin<host::builtins::plus>},
    {"publishchanges", MakeBuiltin<gdPublishFileOrFolderChanges>},
    {"rehash", MakeBuiltin<gdRehashFcn>},
    {"resetusage", MakeBuiltin<gdClearRUVOProcessed>},
    {"which", MakeBuiltin<host::builtins::which>},
};

class Lang final : public IBuiltinModule {
public:
    void initialize(BuiltinGuidMap& /*package_functions*/) override {}
    void terminate() override {}
    FileModuleFactory getConstructor(char16_t const* /*extension*/) override { return nullptr; }
    BuiltinFactory getBuiltinFactory(std::string const& guid) override {
        for (auto const& [name, factory] : kBuiltins) {
            if (name == guid) return factory;
        }
        return nullptr;
    }
};

}  // namespace

BVG_BUNDLE_SERVICE(IBuiltinModule, Lang)
