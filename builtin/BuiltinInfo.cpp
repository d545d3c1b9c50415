#include "builtin/BuiltinInfo.hpp"

#include "builtin/Glm_builtin.hpp"
#include "g_dispatcher2/Gdispatcher.hpp"
#include "platform/errors/exception.hpp"

namespace {

using Collector = void (*)(Gdispatcher const&, std::string const& name, std::vector<BuiltinInfo>&);

BuiltinAttributes AttributesOf(Glm_builtin const& module, BuiltinInfoType type) {
    return {type, module.getModuleName(), &module.getComponent()};
}

BuiltinInfo DescribeFunction(Glm_builtin const& module, Gfh_GANTRO_fn& function) {
    Gdispatcher const& dispatcher = *module.get_dispatcher();
    BuiltinAttributes attributes = AttributesOf(module, BuiltinInfoFunction);
    try {
        function.narginout(&attributes.nargin, &attributes.nargout);
    } catch (velmar::core::except::IUserException const&) {
        // The manifest does not state the counts.
    }
    attributes.toolbox_loc = dispatcher.get_hbi(function.get_funcidx());
    return {function.get_hfuncname(), attributes};
}

// The class names are asked for once the walk is over, since the class system may add modules.
void CollectBuiltinFunctionInfos(Gdispatcher const& dispatcher, std::string const& name,
                                 std::vector<BuiltinInfo>& infos) {
    std::size_t const first = infos.size();
    std::vector<int> typeidxs;
    for (Glm_GANTRO_fn const* const module : dispatcher.load_modules) {
        auto const* const library = dynamic_cast<Glm_builtin const*>(module);
        if (!library) continue;
        for (Gfh_GANTRO_fn* const function : library->get_FunctionHandles()) {
            if (!name.empty() && name != function->get_hfuncname()) continue;
            infos.push_back(DescribeFunction(*library, *function));
            typeidxs.push_back(function->get_typeidx());
            if (!name.empty()) break;
        }
    }
    for (std::size_t i = 0; i < typeidxs.size(); ++i) {
        infos[first + i].attributes.class_type =
            dispatcher.object_system->GetClassName(typeidxs[i]);
    }
}

template <Gdispatcher::BuiltinModuleTable Gdispatcher::*table, BuiltinInfoType type>
void CollectTable(Gdispatcher const& dispatcher, std::string const& name,
                  std::vector<BuiltinInfo>& infos) {
    for (auto const& [key, module] : dispatcher.*table) {
        if (name.empty() || name == key) infos.push_back({key, AttributesOf(*module, type)});
    }
}

constexpr Collector CollectPackageInfos =
    CollectTable<&Gdispatcher::package_modules, BuiltinInfoPackage>;
constexpr Collector CollectLoadedPackageInfos =
    CollectTable<&Gdispatcher::loaded_package_modules, BuiltinInfoPackage>;
constexpr Collector CollectClassInfos = CollectTable<&Gdispatcher::class_modules, BuiltinInfoClass>;
constexpr Collector CollectLoadedClassInfos =
    CollectTable<&Gdispatcher::loaded_class_modules, BuiltinInfoClass>;

constexpr Collector BuiltinInfoCollectors[] = {
    CollectBuiltinFunctionInfos, CollectPackageInfos,     CollectLoadedPackageInfos,
    CollectClassInfos,           CollectLoadedClassInfos,
};

}  // namespace

std::vector<BuiltinInfo> CollectBuiltinInfos(Gdispatcher const* dispatcher,
                                             std::string const& name) {
    std::vector<BuiltinInfo> infos;
    if (!dispatcher) return infos;
    for (Collector const collect : BuiltinInfoCollectors) {
        collect(*dispatcher, name, infos);
        if (!name.empty() && !infos.empty()) break;
    }
    return infos;
}
