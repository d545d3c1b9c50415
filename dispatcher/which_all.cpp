#include "dispatcher/which_all.hpp"

#include <cstring>
#include <string_view>
#include <strings.h>
#include <utility>

#include "dispatcher/FuncidxTuple.hpp"
#include "dispatcher/FunctionCollector.hpp"
#include "dispatcher/names.hpp"
#include "g_dispatcher2/messages.hpp"
#include "platform/arrays/classes.hpp"
#include "search/candidates.hpp"
#include "search/function_kinds.hpp"

using Brennvik::PathManagement::PathEntryType;

namespace {

constexpr unsigned kMaxAttempts = 100;

std::u16string const kEmptyName;

class OOPSFundamentalTypeMethodChecker final : public BaseFunctionChecker {
public:
    bool check(Gfh_GANTRO_fn* function) const override {
        return function && function->get_typeidx() > 0 &&
               function->get_typeidx() < kFirstUserTypeIndex && !function->is_static();
    }
};

class OOPSClassMethodChecker final : public BaseFunctionChecker {
public:
    bool check(Gfh_GANTRO_fn* function) const override {
        return function && function->get_typeidx() >= kFirstUserTypeIndex && !function->is_static();
    }
};

bool IsEmptyText(char16_t const* text) { return text && !*text; }

char16_t const* InternExtension(Gdispatcher const& dispatcher, char16_t const* extension) {
    bool const is_bare_dot = extension && extension == std::u16string_view(u".");
    return dispatcher.unicode_names->insert(is_bare_dot ? u"" : extension);
}

/// The file that holds a function, or null.
char16_t const* FileOf(Gfh_GANTRO_fn const& function) {
    if (gdIsRedirect(&function)) return gdReportedPath(function);
    Glm_GANTRO_fn const& module = *function.get_LoadModule();
    return module.is_file() ? module.get_hFullPath() : nullptr;
}

}  // namespace

void FindAllFunctionsOnPath(Gdispatcher* dispatcher, Brennvik::PathManagement::PathPtr path,
                            int funcidx, int request_index, char16_t const* extension,
                            int class_index, GArgumentTypeIndexes const* argument_types,
                            Brennvik::PathManagement::FilenameMatchingPolicy policy,
                            bool has_folder_part, std::vector<Gfh_GANTRO_fn*>& handles,
                            std::vector<char16_t const*>& paths, bool skip_methods) {
    FunctionCollector(dispatcher, std::move(path), funcidx, request_index, extension, class_index,
                      argument_types, policy, has_folder_part, skip_methods)
        .CollectAllWithRetry(handles, paths);
}

FunctionCollector::FunctionCollector(Gdispatcher* dispatcher, PathPtr path, int funcidx,
                                     int request_index, char16_t const* extension, int class_index,
                                     GArgumentTypeIndexes const* argument_types, Policy policy,
                                     bool has_folder_part, bool skip_methods)
    : dispatcher_(dispatcher),
      path_(std::move(path)),
      funcidx_(funcidx),
      policy_(policy),
      object_system_(dispatcher->object_system),
      request_index_(request_index),
      extension_(InternExtension(*dispatcher, extension)),
      class_index_(class_index),
      argument_types_(argument_types),
      skip_methods_(skip_methods),
      has_folder_part_(has_folder_part) {
    LocateBuiltinFolder(IsEmptyText(extension_) ? kNoBuiltin : request_index);
}

void FunctionCollector::CollectAllWithRetry(Handles& handles, Paths& paths) {
    auto const run = [&] {
        BeginRun();
        CollectAll(handles, paths);
    };
    if (!gdCollectOnSteadyPath(this, *dispatcher_->get_pathctx(), handles, paths, run,
                               kMaxAttempts)) {
        char const* const name =
            request_index_ == 0 ? "" : dispatcher_->get_hfuncname(request_index_);
        gxErrMsgId(GANTRO::dispatcher::pathChangeLimitReached(name));
    }
}

// Index 0 is the empty name: every file carries it, and nothing is registered or offered under it.
void FunctionCollector::CollectAll(Handles& handles, Paths& paths) {
    bool const has_extension = extension_ != nullptr;
    std::vector<std::u16string> const extensions =
        has_extension ? std::vector<std::u16string>{extension_} : dispatcher_->extension_strings;
    std::u16string const& name =
        request_index_ == 0 ? kEmptyName : RecordOf(*dispatcher_, request_index_).unicode_name;
    gdSearch search(*path_, name, extensions, policy_);
    gdSearchWrapper const hits(&search, has_extension);

    AddFileCandidates(handles, paths, hits.private_names(), NoFunctionTypeChecker());
    if (!skip_methods_) AddMethods(handles, paths, hits);
    if (dispatcher_->caching && !IsEmptyText(extension_)) {
        AddWithModulePath(handles, paths, FindClassSystemCandidate());
    }
    AddFileCandidates(handles, paths, hits.class_names(), OOPSConstructorChecker());
    if (!has_folder_part_ && !has_extension && funcidx_ != 0)
        AddPublics(handles, paths, NonBuiltinChecker());
    AddPlainFolderCandidates(handles, paths, hits, has_extension);
    if (HasBuiltinsOffPath()) AddBuiltins(handles, paths, NoFunctionTypeChecker());
}

void FunctionCollector::AddMethods(Handles& handles, Paths& paths, gdSearchWrapper const& hits) {
    if (argument_types_ && argument_types_->dominant != 0) {
        AddMethodsForArgumentTypes(handles, paths);
        return;
    }

    auto const add_from_class_folders = [&](BaseFunctionChecker const& checker) {
        BuiltinCollectState state(path_.get(), builtin_folder_.get(),
                                  static_cast<int>(PathEntryType::ClassFolder),
                                  builtin_folder_ != nullptr);
        AddFolderCandidates(handles, paths, hits.class_names(), hits.class_entries(), state,
                            checker, checker);
    };
    add_from_class_folders(OOPSFundamentalTypeMethodChecker());
    bool const wants_code =
        !extension_ || (*extension_ && dispatcher_->get_iExtension(extension_, false) != -1);
    if (dispatcher_->caching && wants_code) AddProducedCandidates(handles, paths);
    add_from_class_folders(OOPSClassMethodChecker());
}

void FunctionCollector::AddMethodsForArgumentTypes(Handles& handles, Paths& paths) {
    if (funcidx_ == 0) return;
    object_system_->AppendMethodsForArgumentTypes(funcidx_, handles, *argument_types_);
    AddModulePaths(handles, paths);
}

void FunctionCollector::AddProducedCandidates(Handles& handles, Paths& paths) {
    if (funcidx_ == 0) return;
    FuncidxTuple& record = RecordOf(*dispatcher_, funcidx_);
    if (record.which_all_marker == FuncidxTuple::kNoProducers) return;

    std::vector<IGObjectSystem::FunctionProducer> producers;
    object_system_->GetFunctionProducers(funcidx_, producers);
    record.which_all_marker =
        producers.empty() ? FuncidxTuple::kNoProducers : FuncidxTuple::kHasProducers;

    for (auto const& produce : producers) {
        Gfh_GANTRO_fn* const function = produce();
        if (function && MatchesRequestAndLives(function))
            AddWithModulePath(handles, paths, function);
    }
}

Gfh_GANTRO_fn* FunctionCollector::FindClassSystemCandidate() {
    if (request_index_ == 0 || funcidx_ == 0) return nullptr;
    Gfh_GANTRO_fn* const function = object_system_->FindFunctionForFuncidx(QualifiedIndex());
    if (function &&
        (function->get_funcidx() == request_index_ || MatchesRequestAndLives(function))) {
        return function;
    }

    bool const names_code_file =
        !has_folder_part_ && extension_ && !RecordOf(*dispatcher_, funcidx_).is_dotted &&
        (EqualIgnoringCase(extension_, u".g") || EqualIgnoringCase(extension_, u".w"));
    return names_code_file ? object_system_->FindFunctionForFuncidx(funcidx_) : nullptr;
}

/// The name under which the class system knows what the request means.
int FunctionCollector::QualifiedIndex() {
    if (!has_folder_part_) return request_index_;
    if (class_index_ == 0) return funcidx_;

    char const* const class_name = object_system_->GetClassName(class_index_);
    if (!gxFindClass(class_name)) return request_index_;

    char const* const function_name = dispatcher_->get_hfuncname(funcidx_);
    char const* const last_dot = std::strrchr(class_name, '.');
    bool const is_constructor =
        strcasecmp(last_dot ? last_dot + 1 : class_name, function_name) == 0;

    std::string name = class_name;
    if (!is_constructor) name.append(".").append(function_name);
    return IndexOf(*dispatcher_, name);
}

bool FunctionCollector::MatchesRequestAndLives(Gfh_GANTRO_fn* function) {
    // The class system that names a constructor's class may delete it.
    gdHeldForRun const held(this, function);
    return MatchesRequest(function) && !held.lost();
}

bool FunctionCollector::MatchesRequest(Gfh_GANTRO_fn* function) {
    if (!has_folder_part_ && function->is_static()) {
        return function->get_funcidx() == request_index_ ||
               std::strcmp(object_system_->GetClassName(function->get_typeidx()),
                           dispatcher_->get_hfuncname(request_index_)) == 0;
    }
    if (!extension_ || !*extension_) return true;
    if (dispatcher_->get_iExtension(extension_, false) == -1) return false;

    char16_t const* const actual = dispatcher_->get_extension(FileOf(*function));
    return actual && EqualIgnoringCase(actual, extension_);
}
