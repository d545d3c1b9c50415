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
    bool const is_class = FindProvider(dispatcher->class_modules, hname) != nullptr;
    char const* const hpackage =
        is_class ? InternPackagePart(*dispatcher, hname, PackageDot::Last) : hname;
    LoadProvider(FindProvider(dispatcher->package_modules, hpackage));
    // The package's library runs host code as it loads, which may delete the class's library, so
    // that is looked up again: what the table names now, or nothing.
    if (is_class) LoadProvider(FindProvider(dispatcher->class_modules, hname));
}

IGObjectSystem* gdGetObjectSystem() {
    Gdispatcher const* const dispatcher = Gdispatcher::getDispatcher();
    return dispatcher ? dispatcher->object_system : nullptr;
}
