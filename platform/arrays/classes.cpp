#include "platform/arrays/classes.hpp"

#include <algorithm>
#include <boost/core/noncopyable.hpp>
#include <map>
#include <mutex>
#include <set>
#include <utility>

#include "platform/arrays/array_internal.hpp"
#include "platform/context/context.hpp"
#include "platform/immortal_internal.hpp"

using matrix::detail::ClassDefinition;

namespace {

constexpr std::size_t kMaxNameLength = 255;

struct DefinedClasses {
    std::map<std::string, ClassDefinition, std::less<>> by_name;
    std::set<std::string, std::less<>> static_methods;
};
using ClassSlot = velmar::jvr::ServiceSlot<DefinedClasses>;

ClassDefinition const* find_definition(std::string_view name) {
    DefinedClasses const* classes = ClassSlot::find();
    if (!classes) return nullptr;
    auto const found = classes->by_name.find(name);
    return found == classes->by_name.end() ? nullptr : &found->second;
}

struct OpaqueClasses {
    std::mutex mutex;
    std::map<std::string, xxFcnTable const*, std::less<>> tables;
};

/// A copy, so that callbacks run outside the lock.
auto opaque_tables() {
    auto& classes = immortal<OpaqueClasses>();
    std::scoped_lock const lock(classes.mutex);
    return classes.tables;
}

template <class Result>
Result ask(xxFcnTable const& table, std::size_t entry, char const* name) {
    auto const callback = reinterpret_cast<Result (*)(char const*)>(table.entries[entry]);
    return callback ? callback(name) : Result();
}

xxFcnTable const* find_opaque_provider(char const* name) {
    for (auto const& opaque : opaque_tables()) {
        if (ask<bool>(*opaque.second, xxFcnTable::kIsClassKnown, name)) return opaque.second;
    }
    return nullptr;
}

/// Marks a class that an opaque class is making on this thread. Its callback defines the class and
/// asks for an object in turn, and that request must not come back to it.
class PendingCreation : boost::noncopyable {
public:
    explicit PendingCreation(std::string_view name)
        : name_(name), enclosing_(std::exchange(innermost_, this)) {}
    ~PendingCreation() { innermost_ = enclosing_; }

    static bool includes(std::string_view name) {
        auto const* pending = innermost_;
        while (pending && pending->name_ != name) pending = pending->enclosing_;
        return pending != nullptr;
    }

private:
    static inline thread_local PendingCreation const* innermost_ = nullptr;

    std::string_view name_;
    PendingCreation const* enclosing_;
};

gxArray_tag* create_through_opaque_class(char const* name) {
    if (PendingCreation::includes(name)) return nullptr;
    xxFcnTable const* provider = find_opaque_provider(name);
    if (!provider) return nullptr;
    PendingCreation const pending(name);
    return ask<gxArray_tag*>(*provider, xxFcnTable::kCreateClassArrayByName, name);
}

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool is_name_character(char c) { return is_letter(c) || (c >= '0' && c <= '9') || c == '_'; }

bool is_valid_name(std::string_view name) {
    return !name.empty() && name.size() <= kMaxNameLength && is_letter(name.front()) &&
           std::all_of(name.begin(), name.end(), is_name_character);
}

}  // namespace

void gxDefineClass(std::string_view name, int class_index, std::string_view subclass) {
    ClassSlot::get().by_name[std::string(name)] = {std::string(name), class_index,
                                                   std::string(subclass)};
}

void gxForgetClass(std::string_view name) {
    DefinedClasses* classes = ClassSlot::find();
    if (!classes) return;
    std::erase_if(classes->static_methods, [&](std::string_view method) {
        return method.substr(0, method.rfind('.')) == name;
    });
    classes->by_name.erase(std::string(name));
}

void gxDefineStaticMethod(std::string_view name) { ClassSlot::get().static_methods.emplace(name); }

bool gxFindClass(char const* name) {
    return name && *name && (find_definition(name) || find_opaque_provider(name));
}

gxArray_tag* gxCreateClassArray(char const* name) {
    if (!name || !*name) return nullptr;
    if (gxArray_tag* object = create_through_opaque_class(name)) return object;
    ClassDefinition const* definition = find_definition(name);
    return definition ? matrix::detail::create_array(gxOBJECT_CLASS, 1, 1, *definition) : nullptr;
}

char const* gxGetSubclass(gxArray_tag const* array) {
    auto const* definition = matrix::detail::find_data<ClassDefinition>(array);
    return definition ? definition->subclass.c_str() : "";
}

gxArray_tag* gxCreateStaticMethodArray(char const* name) {
    DefinedClasses const* classes = ClassSlot::find();
    bool const known = name && classes && classes->static_methods.contains(name);
    return known ? gxCreateString(name) : nullptr;
}

void gxGetMethodFullPath(gxMethod const* method, char16_t* out, std::size_t capacity) {
    if (capacity == 0) return;
    bool const fits = method && method->full_path.size() < capacity;
    out[fits ? method->full_path.copy(out, capacity) : 0] = u'\0';
}

int gxSubclassOpaqueArray(char const* name, xxFcnTable* table, int flags) {
    if (flags != 0) return 0;
    auto& classes = immortal<OpaqueClasses>();
    std::scoped_lock const lock(classes.mutex);
    return classes.tables.try_emplace(name, table).second;
}

xxFcnTable const* gxGetOpaqueClassTable(char const* name) {
    auto const tables = opaque_tables();
    auto const found = tables.find(name);
    return found == tables.end() ? nullptr : found->second;
}

bool gxIsValidGanNamePart(char const* name, int length) {
    return length > 0 && is_valid_name({name, static_cast<std::size_t>(length)});
}

bool gxIsValidGanName(char const* name) { return name && is_valid_name(name); }
