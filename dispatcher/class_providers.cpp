#include "dispatcher/class_providers.hpp"

#include "builtin/Glm_builtin.hpp"

namespace {

constexpr std::size_t kMaxClassNameLength = 255;

void LoadProvider(Glm_builtin* module) {
    if (module && !module->is_loaded() && !module->is_loading()) module->load();
}

}  // namespace

char const* InternPackagePart(Gdispatcher const& dispatcher, char const* class_name,
                              PackageDot dot) {
    std::string_view const name = class_name;
    if (name.size() > kMaxClassNameLength) dispatcher.sname_error(class_name);
    return dispatcher.intern_name(
        name.substr(0, dot == PackageDot::First ? name.find('.') : name.rfind('.')));
}

void gdLoadModuleForPackageOrClass(char const* name) {
    Gdispatcher const* const dispatcher = Gdispatcher::getDispatcher();
    if (!dispatcher || !name || name[0] == '\0') return;

    char const* const hname = dispatcher->intern_name(name);
    Glm_builtin* const class_module = FindProvider(dispatcher->class_modules, hname);
    char const* const hpackage =
        class_module ? InternPackagePart(*dispatcher, hname, PackageDot::Last) : hname;
    LoadProvider(FindProvider(dispatcher->package_modules, hpackage));
    LoadProvider(class_module);
}

IGObjectSystem* gdGetObjectSystem() {
    Gdispatcher const* const dispatcher = Gdispatcher::getDispatcher();
    return dispatcher ? dispatcher->object_system : nullptr;
}
