#pragma once

#include <vector>

#include "dispatcher/BuiltinCollectState.hpp"
#include "dispatcher/checkers.hpp"
#include "search/gdSearchWrapper.hpp"

/// Collects the candidates of one name in order of precedence: either those that a call can reach,
/// or all that the name could mean. It lives for one collection and borrows what it is given.
class FunctionCollector {
public:
    using Handles = std::vector<Gfh_GANTRO_fn*>;
    using Paths = std::vector<char16_t const*>;
    using PathPtr = Brennvik::PathManagement::PathPtr;
    using Policy = Brennvik::PathManagement::FilenameMatchingPolicy;

    /// For Collect.
    FunctionCollector(Gdispatcher* dispatcher, PathPtr path, int funcidx, Policy policy);
    /// For CollectAllWithRetry; see FindAllFunctionsOnPath.
    FunctionCollector(Gdispatcher* dispatcher, PathPtr path, int funcidx, int request_index,
                      char16_t const* extension, int class_index,
                      GArgumentTypeIndexes const* argument_types, Policy policy,
                      bool has_folder_part, bool skip_methods);

    /// Both append, and start again on the current path when the path changes meanwhile or a hook
    /// deletes a handle or module.
    void Collect(Handles& handles, Paths& paths);
    void CollectAllWithRetry(Handles& handles, Paths& paths);

    /// The path of the last run.
    PathPtr const& path() const { return path_; }

private:
    static constexpr int kNoBuiltin = -1;

    void LocateBuiltinFolder(int funcidx);
    void BeginRun();
    void CollectReachable(Handles& handles, Paths& paths);

    static void AddWithModulePath(Handles& handles, Paths& paths, Gfh_GANTRO_fn* function);
    /// Gives each handle that has no path yet that of its module.
    static void AddModulePaths(Handles const& handles, Paths& paths);
    void AddFileCandidate(Handles& handles, Paths& paths, char16_t const* file,
                          BaseFunctionChecker const& checker);
    void AddFileCandidates(Handles& handles, Paths& paths, Paths const& files,
                           BaseFunctionChecker const& checker);
    void AddFolderCandidates(Handles& handles, Paths& paths, Paths const& files,
                             gdSearchWrapper::Entries const& entries, BuiltinCollectState& state,
                             BaseFunctionChecker const& file_checker,
                             BaseFunctionChecker const& builtin_checker);
    void AddPlainFolderCandidates(Handles& handles, Paths& paths, gdSearchWrapper const& hits,
                                  bool allow_help);
    void AddPublics(Handles& handles, Paths& paths, BaseFunctionChecker const& checker);
    void AddBuiltins(Handles& handles, Paths& paths, BaseFunctionChecker const& checker);
    bool HasBuiltinsOffPath() const { return builtin_funcidx_ != kNoBuiltin && !builtin_folder_; }

    void CollectAll(Handles& handles, Paths& paths);
    void AddMethods(Handles& handles, Paths& paths, gdSearchWrapper const& hits);
    void AddMethodsForArgumentTypes(Handles& handles, Paths& paths);
    void AddProducedCandidates(Handles& handles, Paths& paths);
    Gfh_GANTRO_fn* FindClassSystemCandidate();
    int QualifiedIndex();
    /// Whether the function is the one that the request names, with its extension if any.
    bool MatchesRequest(Gfh_GANTRO_fn* function);
    /// The same, and false when the class system deletes the function meanwhile.
    bool MatchesRequestAndLives(Gfh_GANTRO_fn* function);

    Gdispatcher* dispatcher_;
    PathPtr path_;
    int funcidx_;
    Policy policy_;
    bool dotted_ = false;
    IGObjectSystem* object_system_;
    Brennvik::PathManagement::PathEntryPtr builtin_folder_;  // empty when it is not on the path
    int builtin_funcidx_ = kNoBuiltin;
    bool has_run_ = false;

    int request_index_ = 0;                // the name that files must carry
    char16_t const* extension_ = nullptr;  // interned; the empty text for a bare dot
    int class_index_ = 0;
    GArgumentTypeIndexes const* argument_types_ = nullptr;
    bool skip_methods_ = false;
    bool has_folder_part_ = false;
};
