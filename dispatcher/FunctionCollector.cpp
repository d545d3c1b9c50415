#include "dispatcher/FunctionCollector.hpp"

#include <optional>
#include <utility>

#include "dispatcher/FuncidxTuple.hpp"
#include "search/candidates.hpp"

using Brennvik::PathManagement::PathEntryType;

FunctionCollector::FunctionCollector(Gdispatcher* dispatcher, PathPtr path, int funcidx,
                                     Policy policy)
    : dispatcher_(dispatcher),
      path_(std::move(path)),
      funcidx_(funcidx),
      policy_(policy),
      dotted_(RecordOf(*dispatcher, funcidx).is_dotted),
      object_system_(dispatcher->object_system) {
    LocateBuiltinFolder(funcidx);
}

void FunctionCollector::LocateBuiltinFolder(int funcidx) {
    bool const has_builtins = funcidx != kNoBuiltin && dispatcher_->is_builtin_funcidx(funcidx);
    builtin_funcidx_ = has_builtins ? funcidx : kNoBuiltin;
    builtin_folder_ = has_builtins ? dispatcher_->findBuiltinDir(*path_, funcidx) : nullptr;
}

/// Every run but the first follows a change of the path, or a deletion.
void FunctionCollector::BeginRun() {
    if (!std::exchange(has_run_, true)) return;
    path_ = dispatcher_->GetCurrentPath();
    LocateBuiltinFolder(builtin_funcidx_);
}

void FunctionCollector::Collect(Handles& handles, Paths& paths) {
    gdCollectOnSteadyPath(this, *dispatcher_->get_pathctx(), handles, paths, [&] {
        BeginRun();
        CollectReachable(handles, paths);
    });
}

void FunctionCollector::CollectReachable(Handles& handles, Paths& paths) {
    std::optional<gdSearch> search;
    if (!dotted_) {
        search.emplace(*path_, RecordOf(*dispatcher_, funcidx_).unicode_name,
                       dispatcher_->extension_strings, policy_);
    }
    gdSearchWrapper const hits(search ? &*search : nullptr, false);

    if (dispatcher_->caching) {
        AddWithModulePath(handles, paths, object_system_->FindFunctionForFuncidx(funcidx_));
    }
    AddFileCandidates(handles, paths, hits.class_names(), OOPSConstructorChecker());
    AddPublics(handles, paths, NonBuiltinChecker());
    AddPlainFolderCandidates(handles, paths, hits, false);
    if (HasBuiltinsOffPath()) AddBuiltins(handles, paths, FunctionChecker());
}

void FunctionCollector::AddWithModulePath(Handles& handles, Paths& paths, Gfh_GANTRO_fn* function) {
    if (!function) return;
    handles.push_back(function);
    AddModulePaths(handles, paths);
}

void FunctionCollector::AddModulePaths(Handles const& handles, Paths& paths) {
    // A handle that the run lost before its path was read is null.
    while (paths.size() < handles.size()) {
        Gfh_GANTRO_fn const* const function = handles[paths.size()];
        paths.push_back(function ? function->get_LoadModule()->get_hFullPath()
                                 : gdGoneCandidatePath);
    }
}

void FunctionCollector::AddFileCandidate(Handles& handles, Paths& paths, char16_t const* file,
                                         BaseFunctionChecker const& checker) {
    Gfh_GANTRO_fn* const function = dispatcher_->create_fh_GANTRO_fn(file);
    gdHeldForRun const held(this, function);
    bool const wanted = !function || checker.check(function);
    if (wanted && !held.lost()) gdAddUniqueCandidate(handles, paths, function, file);
}

void FunctionCollector::AddFileCandidates(Handles& handles, Paths& paths, Paths const& files,
                                          BaseFunctionChecker const& checker) {
    for (char16_t const* file : files) AddFileCandidate(handles, paths, file, checker);
}

void FunctionCollector::AddFolderCandidates(Handles& handles, Paths& paths, Paths const& files,
                                            gdSearchWrapper::Entries const& entries,
                                            BuiltinCollectState& state,
                                            BaseFunctionChecker const& file_checker,
                                            BaseFunctionChecker const& builtin_checker) {
    auto const place_builtins = [&] {
        AddBuiltins(handles, paths, builtin_checker);
        state.MarkDone();
    };
    for (std::size_t hit = 0; hit < files.size(); ++hit) {
        if (state.ShouldCollectAt(*entries[hit])) place_builtins();
        AddFileCandidate(handles, paths, files[hit], file_checker);
    }
    if (state.IsActive()) place_builtins();
}

void FunctionCollector::AddPlainFolderCandidates(Handles& handles, Paths& paths,
                                                 gdSearchWrapper const& hits, bool allow_help) {
    BuiltinFunctionCollectState state(path_.get(), builtin_folder_.get(),
                                      static_cast<int>(PathEntryType::Folder),
                                      builtin_folder_ != nullptr);
    AddFolderCandidates(handles, paths, hits.plain_names(), hits.plain_entries(), state,
                        FunctionNoHelpChecker(dispatcher_, allow_help), FunctionChecker());
}

void FunctionCollector::AddPublics(Handles& handles, Paths& paths,
                                   BaseFunctionChecker const& checker) {
    dispatcher_->copy_Publics(handles, funcidx_, NoFunctionTypeChecker(), checker);
    AddModulePaths(handles, paths);
}

void FunctionCollector::AddBuiltins(Handles& handles, Paths& paths,
                                    BaseFunctionChecker const& checker) {
    dispatcher_->copy_Publics(handles, builtin_funcidx_, checker, BuiltinChecker());
    paths.resize(handles.size(), dispatcher_->builtin_file_name);
}
