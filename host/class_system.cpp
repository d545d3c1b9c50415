#include "host/class_system.hpp"

#include <algorithm>
#include <array>
#include <boost/signals2.hpp>
#include <utility>

#include "g_dispatcher2/Gdispatcher.hpp"
#include "g_dispatcher2/gdSearch.hpp"
#include "host/nesting.hpp"
#include "host/redirect.hpp"
#include "platform/arrays/classes.hpp"
#include "platform/components/components.hpp"
#include "platform/filesystem/pathname.hpp"
#include "platform/search_path/path_events.hpp"
#include "platform/text/convert.hpp"

namespace host {
namespace {

using namespace Brennvik::PathManagement;
using tq::i18n::ustring_to_utf8;

constexpr char kNoClass[] = ":all:";
constexpr char kClassKind[] = "value";

constexpr std::array<std::pair<gxClassID, char const*>, 7> kFundamentalClasses{{
    {gxDOUBLE_CLASS, "double"},
    {gxINT32_CLASS, "int32"},
    {gxLOGICAL_CLASS, "logical"},
    {gxCHAR_CLASS, "char"},
    {gxSTRING_CLASS, "string"},
    {gxCELL_CLASS, "cell"},
    {gxSTRUCT_CLASS, "struct"},
}};

/// What follows the last dot, or the whole name.
std::string_view last_part(std::string_view name) { return name.substr(name.rfind('.') + 1); }

template <class Argument, class ClassOf>
int dominant_class(int count, Argument const* arguments, ClassOf class_of) {
    for (int i = 0; i < count; ++i) {
        if (int const typeidx = class_of(arguments[i]); typeidx >= kFirstUserTypeIndex) {
            return typeidx;
        }
    }
    return count > 0 ? class_of(arguments[0]) : 0;
}

/// The interned path of the folder's code file of that stem, or null.
char16_t const* find_file(Gdispatcher const& dispatcher, PathEntryPtr const& folder,
                          std::string_view stem, bool exact_case) {
    if (stem.empty()) return nullptr;
    auto const policy = exact_case ? FilenameMatchingPolicy::CaseSensitive
                                   : FilenameMatchingPolicy::CaseInsensitive;
    std::u16string const name = tq::i18n::utf8_to_ustring(stem);
    char16_t const* file = nullptr;
    return gdSearch(name, dispatcher.extension_strings, policy, folder).find(&file) ? file
                                                                                    : nullptr;
}

/// The first such file in the folders of `owner`.
char16_t const* find_file(Gdispatcher const& dispatcher, SpecialFolders::ByName const& folders,
                          std::string const& owner, std::string_view stem, bool exact_case) {
    auto const found = folders.find(owner);
    if (found == folders.end()) return nullptr;
    for (PathEntryPtr const& folder : found->second) {
        if (char16_t const* file = find_file(dispatcher, folder, stem, exact_case)) return file;
    }
    return nullptr;
}

}  // namespace

ClassSystem::ClassSystem() : classes_(kFirstUserTypeIndex, Class{kNoClass}) {
    for (auto const& [typeidx, name] : kFundamentalClasses) {
        classes_[typeidx] = {name, true};
        indices_[name] = typeidx;
    }
}

// ---- Following the dispatcher and its path

void ClassSystem::AttachDispatcher(Gdispatcher* dispatcher) {
    dispatcher_ = dispatcher;
    auto& events = *dispatcher->GetPerGVMEventManager();
    auto const follow = [this](auto const&) { follow_path(); };
    subscriptions_.push_back(events.subscribe<PathHasBeenChangedEvent>(follow));
    subscriptions_.push_back(events.subscribe<PathHasBeenRefreshedEvent>(follow));
}

void ClassSystem::DetachDispatcher() {
    for (std::size_t i = kFirstUserTypeIndex; i < classes_.size(); ++i) {
        Class& known = classes_[i];
        if (known.builtin || folders_.classes.contains(known.name)) gxForgetClass(known.name);
        known.builtin = false;
    }
    dispatcher_ = nullptr;
    builtin_methods_.clear();
    path_.reset();
    folders_ = {};
    subscriptions_.clear();
    redirects_.clear();
    answers_.clear();
}

SpecialFolders const& ClassSystem::folders() {
    if (!dispatcher_) return folders_;
    PathPtr current = dispatcher_->GetCurrentPath();
    if (current == path_) return folders_;

    SpecialFolders const before = std::exchange(folders_, SpecialFolders(*current));
    path_ = std::move(current);
    for (auto const& [name, entries] : before.classes) {
        if (!folders_.classes.contains(name) && !classes_[reserve_index(name)].builtin) {
            gxForgetClass(name);
        }
    }
    for (auto const& [name, entries] : folders_.classes) {
        int const typeidx = reserve_index(name);
        if (!before.classes.contains(name) && !classes_[typeidx].builtin) {
            gxDefineClass(name, typeidx, kClassKind);
        }
    }
    return folders_;
}

/// For a file of a package the dispatcher invalidates "f"; what it caches for "p.f" is ours to
/// drop.
void ClassSystem::follow_path() {
    folders();
    std::vector<int> stale;
    for (auto const& [funcidx, file] : answers_) {
        if (answer_for(funcidx) != file) stale.push_back(funcidx);
    }
    // All are dropped before anyone is told, since a listener may throw or look a name up.
    std::vector<Gfh_GANTRO_fn*> dropped;
    for (int const funcidx : stale) {
        dropped.push_back(redirects_.at(answers_.extract(funcidx).mapped()));
        dispatcher_->clear_FuncidxTuple(funcidx, Gdispatcher::Silent);
    }
    for (Gfh_GANTRO_fn* redirect : dropped) {
        dispatcher_->path_notification->function_rebind_notification(redirect);
    }
}

// ---- Classes

int ClassSystem::reserve_index(std::string const& class_name) {
    if (auto const found = indices_.find(class_name); found != indices_.end()) return found->second;
    classes_.push_back({class_name});
    return indices_[class_name] = static_cast<int>(classes_.size()) - 1;
}

int ClassSystem::define_builtin_class(char const* name) {
    int const typeidx = reserve_index(name);
    if (!std::exchange(classes_[typeidx].builtin, true)) gxDefineClass(name, typeidx, kClassKind);
    return typeidx;
}

int ClassSystem::GetTypeIndex(char const* class_name) {
    if (!*class_name || class_name == std::string_view(kNoClass)) return 0;
    // Configuration notes the index of "builtin" once it has read the manifests.
    bool const reading_manifests = dispatcher_ && dispatcher_->builtin_funcidx == 0;
    return reading_manifests ? define_builtin_class(class_name)
                             : ClassSystem::FindClassIndex(class_name);
}

int ClassSystem::FindClassIndex(char const* class_name) {
    if (!*class_name) return 0;
    std::string const name = class_name;
    if (auto const found = indices_.find(name);
        found != indices_.end() && classes_[found->second].builtin) {
        return found->second;
    }
    if (!dispatcher_) return 0;

    char const* const interned = dispatcher_->intern_name(name);
    if (dispatcher_->class_modules.contains(interned) ||
        dispatcher_->loaded_class_modules.contains(interned)) {
        return define_builtin_class(class_name);
    }
    return folders().classes.contains(name) ? indices_.at(name) : 0;
}

char const* ClassSystem::GetClassName(int typeidx) const {
    return static_cast<std::size_t>(typeidx) < classes_.size() ? classes_[typeidx].name.c_str()
                                                               : kNoClass;
}

bool ClassSystem::IsClassType(int typeidx) const {
    return typeidx >= kFirstUserTypeIndex && static_cast<std::size_t>(typeidx) < classes_.size();
}

int ClassSystem::GetDominantType(int count, gxArray_tag const* const* arguments, int /*flags*/,
                                 IGantroFunctionTable const& /*table*/) const {
    return dominant_class(count, arguments, [](auto array) { return gxGetClassIndex(array); });
}

int ClassSystem::GetDominantTypeFromClassIds(int count, int const* class_ids, int /*flags*/,
                                             IGantroFunctionTable const& /*table*/) const {
    return dominant_class(count, class_ids, std::identity());
}

// ---- Methods. Only the dispatcher caches them, so every query reads the listings.

Gfh_GANTRO_fn* ClassSystem::file_method(int funcidx, int typeidx, bool exact_case) {
    if (!dispatcher_ || typeidx == 0) return nullptr;
    std::string const class_name = ClassSystem::GetClassName(typeidx);
    std::string_view const name = dispatcher_->get_hfuncname(funcidx);
    if (name == last_part(class_name) || name != last_part(name)) return nullptr;
    return dispatcher_->create_fh_GANTRO_fn(
        find_file(*dispatcher_, folders().classes, class_name, name, exact_case));
}

Gfh_GANTRO_fn* ClassSystem::builtin_method(int funcidx, int typeidx) const {
    auto const found = builtin_methods_.find({funcidx, typeidx});
    if (found == builtin_methods_.end() || found->second.empty()) return nullptr;
    return std::ranges::max(found->second, {}, &Gfh_GANTRO_fn::get_priority);
}

Gfh_GANTRO_fn* ClassSystem::exact_method(int funcidx, int typeidx) {
    Gfh_GANTRO_fn* const builtin = builtin_method(funcidx, typeidx);
    Gfh_GANTRO_fn* const file = file_method(funcidx, typeidx, /*exact_case=*/true);
    if (!file || (builtin && dispatcher_->isBuiltinAheadOnPath(file, builtin))) return builtin;
    return file;
}

Gfh_GANTRO_fn* ClassSystem::FindMethod(int funcidx, GArgumentTypeIndexes const& types,
                                       ErrorRaiser& /*raiser*/) {
    Gfh_GANTRO_fn* const exact = exact_method(funcidx, types.dominant);
    return exact ? exact : file_method(funcidx, types.dominant, /*exact_case=*/false);
}

Gfh_GANTRO_fn* ClassSystem::FindMethodByName(std::u16string const& name,
                                             GArgumentTypeIndexes const& types,
                                             ErrorRaiser& /*raiser*/) {
    // The resolver searches the plain path next, and only for a name that has an index.
    if (package_file(folders(), ustring_to_utf8(name), /*exact_case=*/true)) {
        dispatcher_->set_sfuncname_to_funcidx(name.c_str());
    }
    if (!dispatcher_ || types.dominant == 0) return nullptr;
    return exact_method(dispatcher_->set_sfuncname_to_funcidx(name.c_str()), types.dominant);
}

Gfh_GANTRO_fn* ClassSystem::FindBuiltinMethod(int funcidx, int count, gxArray_tag** arguments,
                                              ErrorRaiser& /*raiser*/) {
    return builtin_method(funcidx, dominant_class(count, arguments, gxGetClassIndex));
}

void ClassSystem::AppendMethodsForArgumentTypes(int funcidx, std::vector<Gfh_GANTRO_fn*>& handles,
                                                GArgumentTypeIndexes const& types) {
    if (Gfh_GANTRO_fn* method = exact_method(funcidx, types.dominant)) handles.push_back(method);
}

void ClassSystem::NoteMethod(int /*typeidx*/, int /*funcidx*/) {}

void ClassSystem::ForgetMethod(int /*typeidx*/, int /*funcidx*/) {}

// ---- Packages

char16_t const* ClassSystem::package_file(SpecialFolders const& folders, std::string_view name,
                                          bool exact_case) const {
    std::size_t const dot = name.rfind('.');
    if (!dispatcher_ || dot == name.npos) return nullptr;
    auto const find = [&](SpecialFolders::ByName const& by_name, std::string_view owner) {
        return find_file(*dispatcher_, by_name, std::string(owner), last_part(name), exact_case);
    };
    char16_t const* const constructor = find(folders.classes, name);
    return constructor ? constructor : find(folders.packages, name.substr(0, dot));
}

std::vector<char16_t const*> ClassSystem::package_files(std::string_view name) {
    std::size_t const dot = name.rfind('.');
    if (dot == name.npos) return {};
    auto const& packages = folders().packages;
    auto const package = packages.find(std::string(name.substr(0, dot)));
    if (package == packages.end()) return {};

    std::vector<char16_t const*> files;
    for (PathEntryPtr const& folder : package->second) {
        char16_t const* file =
            find_file(*dispatcher_, folder, last_part(name), /*exact_case=*/true);
        if (file) files.push_back(file);
    }
    return files;
}

char16_t const* ClassSystem::answer_for(int funcidx) {
    std::string_view const name = dispatcher_->get_hfuncname(funcidx);
    if (name == last_part(name)) return nullptr;
    char16_t const* const exact = package_file(folders(), name, /*exact_case=*/true);
    return exact ? exact : package_file(folders(), name, /*exact_case=*/false);
}

/// A file keeps its redirect for the dispatcher's life: a running call or an error handle may hold
/// one that is no longer the answer.
Gfh_GANTRO_fn* ClassSystem::redirect_to(char16_t const* file, std::string_view name) {
    if (!file) return nullptr;
    if (auto const found = redirects_.find(file); found != redirects_.end()) return found->second;

    auto const elements = tq::filesystem::detail::extract_pathname_elements(file);
    std::string const class_name = class_name_of(elements.parent);
    std::string const own_name =
        std::string(name.substr(0, name.rfind('.') + 1)) + ustring_to_utf8(elements.stem);
    int const funcidx = dispatcher_->set_hfuncname_to_funcidx(dispatcher_->intern_name(own_name));
    int const typeidx = class_name == own_name ? reserve_index(class_name) : 0;
    return redirects_[file] = make_redirect(*dispatcher_, file, funcidx, typeidx);
}

Gfh_GANTRO_fn* ClassSystem::FindFunctionForFuncidx(int funcidx) {
    char16_t const* const file = dispatcher_ ? answer_for(funcidx) : nullptr;
    if (!file) return nullptr;
    Gfh_GANTRO_fn* const redirect = redirect_to(file, dispatcher_->get_hfuncname(funcidx));
    // An earlier answer stays on record: in the middle of a path change it may still be cached.
    answers_.try_emplace(funcidx, file);
    return redirect;
}

void ClassSystem::GetFunctionProducers(int /*funcidx*/,
                                       std::vector<FunctionProducer>& /*producers*/) {}

bool ClassSystem::RecognizesName(char const* full_name, FindStaticMethod /*static_methods*/) {
    return package_file(folders(), full_name, /*exact_case=*/true) != nullptr;
}

Gfh_GANTRO_fn* ClassSystem::FindContextFunctionA(std::u16string const& name,
                                                 LookupContext const& context) {
    if (!context || name.find(u'.') == name.npos) return nullptr;
    std::string const dotted = ustring_to_utf8(name);
    SpecialFolders const component(*context->scopes->GetPath(context->scope));
    return redirect_to(package_file(component, dotted, /*exact_case=*/true), dotted);
}

Gfh_GANTRO_fn* ClassSystem::FindContextFunctionB(std::u16string const& /*name*/,
                                                 LookupContext const& /*context*/) {
    return nullptr;
}

Gfh_GANTRO_fn* ClassSystem::FindContextFunctionC(std::u16string const& /*name*/,
                                                 LookupContext const& /*context*/) {
    return nullptr;
}

// ---- Builtins

void ClassSystem::AddBuiltinMethod(Gfh_GANTRO_fn* method) {
    std::pair const key(method->get_funcidx(), method->get_typeidx());
    method->add_clear_event_subscriber([this, key, method] {
        auto const found = builtin_methods_.find(key);
        if (found != builtin_methods_.end()) std::erase(found->second, method);
    });
    builtin_methods_[key].push_back(method);
}

void ClassSystem::SetInheritable(int /*funcidx*/) {}

void ClassSystem::CallBuiltin(char const* name, int nout, gxArray_tag** outs, int nin,
                              gxArray_tag** ins) {
    NestingLevel const level;
    int const funcidx = dispatcher_->set_hfuncname_to_funcidx(dispatcher_->intern_name(name));
    dispatcher_->lookup_builtin(funcidx, nin, ins)->dispatch(nout, outs, nin, ins);
}

// ---- Clearing

void ClassSystem::ClearOpaqueLoadModules() {
    for (auto const& [file, redirect] : redirects_) redirect->get_LoadModule()->clear();
}

void ClassSystem::ClearClass(char const* name) {
    if (!dispatcher_) return;
    char16_t const* const file = package_file(folders(), name, /*exact_case=*/true);
    auto const known = indices_.find(name);
    if (!file && known == indices_.end()) return;

    // By position, because unloading may change the list.
    auto const& modules = dispatcher_->load_modules;
    int const typeidx = known == indices_.end() ? -1 : known->second;
    for (std::size_t i = 0; i < modules.size(); ++i) {
        Glm_GANTRO_fn& module = *modules[i];
        Gfh_GANTRO_fn const* const main = module.is_file() ? module.get_FunctionHandle() : nullptr;
        if (main && (module.get_hFullPath() == file || main->get_typeidx() == typeidx)) {
            module.clear();
        }
    }
}

}  // namespace host
