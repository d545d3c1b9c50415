#pragma once

#include <boost/core/noncopyable.hpp>
#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <memory_resource>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "g_dispatcher2/IGpathctx.hpp"
#include "g_dispatcher2/hooks.hpp"
#include "g_dispatcher2/ustring_namehash.hpp"
#include "platform/interfaces/builtin_module.hpp"
#include "platform/interfaces/execution_stack.hpp"
#include "platform/interfaces/function_handle.hpp"
#include "platform/interfaces/function_table.hpp"
#include "platform/interfaces/load_module.hpp"
#include "platform/interfaces/object_system.hpp"
#include "platform/names/namehash.hpp"
#include "platform/storage/iri.hpp"

class BaseFunctionChecker;
class BuiltinFolderTable;
class ClassContextTracker;
class GPrivatesTuple;
class Gfh_GANTRO_fn_impl;
class Gfh_error;
class Glm_builtin;
class gdFunctionCallProtectedDispatcher;
struct ClosingFrame;
struct ExtensionConstructor;
struct FuncidxTuple;

namespace Brennvik::Dispatcher {
class IResolver;
}
namespace Brennvik::PathManagement {
class IMainSearchPathManager;
class IPath;
class IPathFactory;
}  // namespace Brennvik::PathManagement
namespace Brennvik::current_working_folder {
class ICurrentWorkingFolder;
}
namespace Brennvik::searchspace {
class ISearchSpace;
class ISearchSpaceController;
}  // namespace Brennvik::searchspace
namespace tq::i18n {
class codecvt_ustring_to_string;
}
namespace velmar::msg_svc::eventmgr {
class EventMgr;
}

/// The class whose code is running.
struct ClassContext {
    int typeidx;
    bool is_class_part;
};

/// Interned private folder to its function table, which the folder's loaded modules own.
using PrivateFolderTable = std::unordered_map<char16_t const*, GPrivatesTuple*>;

namespace dispatcher {

/// Keeps the nodes of the name tables close together, so that a probe misses the cache less. The
/// dispatcher holds it as a base, which is made before the tables that allocate from it and
/// outlives them, so that its members keep their order.
struct NameNodePool {
    std::pmr::unsynchronized_pool_resource name_nodes;
};

}  // namespace dispatcher

/// Answers which function a name means, and keeps that answer true as paths and files change.
///
/// A host constructs one in an active context, calls ConfigureGCOSAndBuiltin, installs its
/// collaborators and then asks `lookup` before every call. The host or the context owns the
/// dispatcher; it owns every module, and a module owns its handles. One thread uses it at a time.
/// It stays usable after any error.
///
/// A name with an "h" (`hfuncname`, `hdir`) is interned: it lives as long as the dispatcher and is
/// compared by address. A `funcidx` is a function index that this dispatcher gave out, counted from
/// 1; a `typeidx` is a class index of the class system.
class BVG_EXPORT Gdispatcher final : public IPathNotificationClient,
                                     public IGantroFunctionTable,
                                     private dispatcher::NameNodePool,
                                     private boost::noncopyable {
public:
    using EventMgrPtr = boost::shared_ptr<velmar::msg_svc::eventmgr::EventMgr>;
    using IPath = Brennvik::PathManagement::IPath;
    using IPathEntry = Brennvik::PathManagement::IPathEntry;
    /// Interned class or package name to the builtin library that provides it.
    using BuiltinModuleTable = std::unordered_map<char const*, Glm_builtin*>;

    /// What a lookup does when the only function found differs from the name in letter case.
    enum CaseMismatchStrategy : int {
        Throw = 0,              ///< raises the mismatch at once
        Accept = 1,             ///< answers that function
        Defer = 2,              ///< answers an error handle
        ThrowNoPathSearch = 3,  ///< as Throw, and the search path is not consulted
    };

    /// Whether the host hears of the cached handles before a cache is cleared.
    enum ForcingFunctionRebindNotification : int { Notify = 0, Silent = 1 };

    // ---- Lifecycle

    /// Borrows the class system, the interning context and the logger (null: the default). A null
    /// toolbox folder is the install root's. The two arguments that ConfigureGCOSAndBuiltin also
    /// takes are not kept.
    Gdispatcher(IGObjectSystem& object_system, EventMgrPtr event_manager,
                char16_t const** excluded_bundles, char16_t const* toolbox_folder,
                _namehash_context* namehash_context, char16_t const* platform_folder,
                gdLogging* logger);
    /// For unit tests: sets up the host's services and configures itself.
    Gdispatcher(IGObjectSystem& object_system, gdLogging* logger, bool parse_probe);
    /// Unloads and deletes every module, also when the unload of one fails.
    ~Gdispatcher() override;

    /// Registers the builtins of `platform_folder` (null: the install root's "bin"), except the
    /// bundles of the null-terminated list, and makes this dispatcher current if none is.
    void ConfigureGCOSAndBuiltin(char16_t const** excluded_bundles,
                                 char16_t const* platform_folder);

    /// The current dispatcher of the active context, or null.
    static Gdispatcher* getDispatcher();
    static void setDispatcher(Gdispatcher* dispatcher);
    /// Also hands the dispatcher to the context, which deletes the one it owned before.
    static void setDispatcher(std::unique_ptr<Gdispatcher> dispatcher);

    bool isBeingDestroyed() const { return being_destroyed; }
    IGpathctx* get_pathctx() const { return pathctx; }
    IGpathctx* get_pathctxExported() const { return pathctx; }
    char const* get_pathname() const;
    auto const& GetPathFactory() const { return path_factory; }
    EventMgrPtr const& GetPerGVMEventManager() const { return event_manager; }
    Brennvik::current_working_folder::ICurrentWorkingFolder& GetCurrentWorkingFolder() const;
    Brennvik::PathManagement::IMainSearchPathManager& GetMainSearchPathManager() const;
    Brennvik::PathManagement::IMainSearchPathManager& GetCurrentPathManager() const;
    std::shared_ptr<IPath const> GetCurrentPath() const;
    Brennvik::searchspace::ISearchSpace const& GetCurrentSearchSpace() const;
    Brennvik::searchspace::ISearchSpaceController& GetCurrentSearchSpaceController() const;

    // ---- Lookup

    /// The function that `caller` (which may be null) means, for these arguments or argument
    /// classes. When there is none, the name's error handle, which raises when it is called.
    Gfunction_handle* lookup(Gfh_GANTRO_fn* caller, int funcidx, int nin, gxArray_tag** ins,
                             CaseMismatchStrategy strategy);
    Gfunction_handle* lookup(Gfh_GANTRO_fn* caller, int funcidx, int nin, int* class_ids,
                             CaseMismatchStrategy strategy);
    /// The same among builtins only.
    Gfunction_handle* lookup_builtin(int funcidx, int nin, gxArray_tag** ins);

    /// `candidate` itself exactly when it matches the name, letter case included.
    Gfh_GANTRO_fn* GetBestCaseMatch(Gfh_GANTRO_fn* candidate, int funcidx);
    Gfh_GANTRO_fn* cache_lookup(int funcidx, GArgumentTypeIndexes const& key) const;
    void cache_add(int funcidx, GArgumentTypeIndexes const& key, Gfh_GANTRO_fn* function);
    /// The index of the full name that the imports give; `funcidx` when none applies.
    int remap_import_funcidx(int funcidx, std::vector<char const*> const& imports);

    /// What the search path and the registered handles offer for a name, cached; or null.
    Gfh_GANTRO_fn* helper_for_lookup_T(int funcidx);
    Gfh_GANTRO_fn* build_singleton(int funcidx, std::shared_ptr<IPath const> path);
    /// Appends the registered handles that pass `b` and then `a`; answers the first, or null.
    Gfh_GANTRO_fn* copy_Publics(std::vector<Gfh_GANTRO_fn*>& out, int funcidx,
                                BaseFunctionChecker const& a, BaseFunctionChecker const& b) const;
    Gfh_GANTRO_fn* __qa_copy_Builtins(std::vector<Gfh_GANTRO_fn*>& out, int funcidx,
                                      int typeidx) const;

    [[noreturn]] void sname_error(char const* name) const;
    [[noreturn]] void case_sensitivity_error(std::u16string const& name, Gfh_GANTRO_fn* found);

    // ---- Names. The "set" forms give a new name an index; the "get" forms answer 0 for it.

    /// Interns a UTF-8 name. An empty one raises the invalid-name error, here and in the forms
    /// that take UTF-16.
    char const* intern_name(std::string_view name) const;
    int set_hfuncname_to_funcidx(char const* hfuncname);
    int get_hfuncname_to_funcidx(char const* hfuncname) const;
    int set_sfuncname_to_funcidx(char16_t const* name);
    int get_sfuncname_to_funcidx(char16_t const* name) const;
    char const* get_hfuncname(int funcidx) const;
    std::u16string get_unicodefuncname(int funcidx) const;

    /// The position of the extension in the interned copy of the file name, or null.
    char16_t const* get_funcidx_and_extension(char16_t const* file_name, int& funcidx);
    char16_t const* get_extension(char16_t const* file_name);
    /// Whether the text can name a function's file. For a text that begins with "%" the two
    /// optional outputs are left untouched.
    bool is_PartialPath(char16_t const* name, char16_t const** extension = nullptr,
                        char16_t const** last_slash = nullptr) const;

    // ---- What is known of a name

    /// The toolbox location of the builtin registered last, or null.
    char16_t const* get_hbi(int funcidx) const;
    Gfh_error* get_fh_error(int funcidx) const;
    Gfh_error* __qa_get_error(int funcidx) const { return get_fh_error(funcidx); }
    std::vector<int> const& get_method_type(int funcidx) const;
    void add_method_type(int funcidx, int type);
    /// The names that differ from this one in letter case only.
    std::vector<int> const& get_aliases(int funcidx) const;

    /// The next lookup of a volatile name passes its caches by. The "FuncidxTuple" forms of this
    /// and of clearing also reach the name's aliases.
    void set_volatile(int funcidx);
    void set_FuncidxTuple_volatile(int funcidx);
    void set_FuncidxTuple_volatile(char const* name);
    bool is_volatile(int funcidx) const;
    void cache_invalidate(int funcidx, ForcingFunctionRebindNotification mode);
    void clear_FuncidxTuple(int funcidx, ForcingFunctionRebindNotification mode);
    void clear_FuncidxTuple(char const* name);
    void clear_FuncidxTuples(ForcingFunctionRebindNotification mode);

    // ---- Builtins and public handles

    /// `location` is the builtin's interned folder below a toolbox root, or null.
    void add_Builtin(Gfh_GANTRO_fn* builtin, char16_t const* location);
    void erase_Builtin(int funcidx);
    /// Takes a builtin that is being destroyed off its folder's list.
    void erase_from_builtin_folder(Gfh_GANTRO_fn* builtin, char16_t const* location);
    /// Both tell the host first. A handle that its hook deletes is neither entered nor removed,
    /// since it has left the table itself. A handle may be registered under any name, and more
    /// than once; each registration of a handle that derives from Gfh_GANTRO_fn_impl goes when
    /// the handle goes.
    ///
    /// `add_Public` raises GANTRO:dispatcher:cannotRegisterFunction, before the host hears of
    /// anything and with nothing changed, for a handle that the table could not forget when it
    /// goes: a handle of another dispatcher, a handle whose destructor has begun, and a handle
    /// that does not derive from Gfh_GANTRO_fn_impl, unless it is a main function registered
    /// under its own name. Without memory to note where it is kept, it raises std::bad_alloc.
    void add_Public(int funcidx, Gfh_GANTRO_fn* function);
    void erase_Public(int funcidx, Gfh_GANTRO_fn* function);
    bool isBuiltinOnPath(int funcidx) const;
    bool isBuiltinAheadOnPath(Gfh_GANTRO_fn const* file, Gfh_GANTRO_fn const* builtin) const;
    char16_t const* get_htoolbox_location(char16_t const* hdir) const;
    std::shared_ptr<IPathEntry const> findBuiltinDir(IPath const& path, int funcidx) const;

    // ---- File extensions, each interned and with its dot

    static constexpr char kConstructorsLoad = 'l';
    static constexpr char kConstructorsUnload = 'u';
    static constexpr char kConstructorsDelete = 'd';

    void set_Constructor(char16_t const* extension, unsigned precedence, Glm_builtin const* owner,
                         FileModuleFactory factory);
    /// Fills in, drops the factories of, or deletes the extensions of `owner`.
    void iterate_Constructors(Glm_builtin const* owner, char mode);
    FileModuleFactory get_Constructor(char16_t const* extension) const;
    /// The position in `extensions`, or -1.
    int get_iExtension(char16_t const* extension, bool ignore_case) const;
    /// Loads the mock module and drops other libraries' extensions; answers the number of names.
    int qa_parse_gprobe_xml();

    // ---- The table as the host and the class system see it (IGantroFunctionTable). Hosts built
    // against this header also reach these through this class's own table, in this order: keep it.

    bool is_builtin_funcidx(int funcidx) const override;
    bool is_builtin_function(std::u16string const& name) const override;
    Gfh_GANTRO_fn* getBuiltinByName(std::u16string const& name) const override;
    std::shared_ptr<std::vector<std::u16string> const> GetExtensionStrings() const override;
    void NotifyOfFunctionRebindForAllFunctions() override;
    bool is_help_file(Gfh_GANTRO_fn const& function) const override;
    Gfh_GANTRO_fn* create_fh_GANTRO_fn(char16_t const* full_path) override;

    // ---- Invalidation

    void PathEventAdded(InvalidateReason reason) override;
    void PathEventAdded(InvalidateReason reason, IPathEntry const& entry) override;
    void PrivateDirectoryAdded(IPathEntry const& entry) override;
    /// Told by the path context that one of the three calls above raised an error, which ends the
    /// event. Leaves nothing stale behind, without a further word to the notification object.
    void PathEventFailed(std::function<void()> const& send_rest) noexcept;
    void InvalidateAll(InvalidateReason reason);
    void invalidate_lookups(InvalidateReason reason, IPathEntry const& entry);
    void InvalidateAllInEntry(InvalidateReason reason, IPathEntry const& entry,
                              char16_t const* hdir);
    /// Answers whether builtins are registered under the location.
    bool invalidate_builtins(char16_t const* location, InvalidateReason reason);
    void UpdateFuncidxTupleCacheForFoundItem(tq::i18n::codecvt_ustring_to_string const& converter,
                                             char16_t const* hdir, std::u16string const& name,
                                             char16_t const* class_name,
                                             char16_t const* package_name, char16_t const* location,
                                             int rank, bool test_timestamps);
    void update_cache(int funcidx, int typeidx_for_class_system, int typeidx_for_host);
    void preUpdateCache(int funcidx, int typeidx);
    /// Installs and owns `notification`, and deletes the one owned before.
    void takeOwnershipOfPathNotification(gdPathNotification* notification);

    // ---- Private folders and modules

    void update_new_private_directory(IPathEntry const& entry);
    void erase_Private(char16_t const* hdir);
    void clear_Privates(bool only_incomplete);
    void add_Privates(int alias, int funcidx);
    void add_LoadModules(Glm_GANTRO_fn* module);
    void erase_LoadModule(Glm_GANTRO_fn* module);
    void cleanupNonBuiltinFcns();
    /// Also terminates the builtin libraries.
    void cleanupAllFcns();

    // ---- What is running. Each answers null when there is no such function.

    /// The class context `depth` calls out, or the outermost.
    ClassContext const* getTopClassContext(unsigned long depth) const;

    /// These three ask the host's stack if it is installed, else the dispatcher's own frames.
    Gfh_GANTRO_fn* GetCurrentlyExecutingFunction() const;
    /// Passes over builtins and the two synthetic scopes.
    Gfh_GANTRO_fn* GetCurrentlyExecutingFunctionNotBuiltin() const;
    Gfh_GANTRO_fn* GetCurrentlyExecutingFunctionScope() const;

    /// These need `execution_stack`.
    bool IsFunctionCalledFromFevalOnQueryableExecutionStack() const;
    Gfh_GANTRO_fn* GetCurrentlyExecutingFunctionOnQueryableExecutionStack() const;
    Gfh_GANTRO_fn* GetCurrentlyExecutingFunctionNotBuiltinOnQueryableExecutionStack() const;
    Gfh_GANTRO_fn* GetCurrentlyExecutingFunctionScopeOnQueryableExecutionStack() const;
    Gfh_GANTRO_fn* GetPreviouslyExecutingFunctionScopeOnQueryableExecutionStack() const;
    Gfh_GANTRO_fn* GetPreviouslyExecutingFunctionScopeOnQueryableExecutionStack(
        Gfh_GANTRO_fn const* start) const;

    // ---- Usage data: code under these roots is the product's own

    void addRUVOableRoot(velmar::storage::vfs::CanonicalAbsoluteIRI const& root);
    bool isOrUnderRUVOableRoot(velmar::storage::vfs::CanonicalAbsoluteIRI const& folder) const;

    // ---- State. The library's handles, modules and commands share it. A host may read all of it,
    // and writes only what is marked "host", after configuration.

    static gdLogging gdlogDefault;
    static gdPathNotification gdpnDefault;

    int table_size_class = 1;  ///< multiplies what construction reserves
    _namehash_context own_namehash_context;
    _namehash_context* namehash_context = nullptr;
    dispatcher::ustring_namehash* unicode_names = nullptr;  ///< the path context's
    char16_t const* builtin_file_name = nullptr;            ///< the path shown for builtins
    bool caching = true;
    BuiltinFolderTable* builtin_folders = nullptr;  ///< owned
    int builtin_funcidx = 0;
    IGObjectSystem* object_system;
    /// host, when components are on; borrowed
    Brennvik::Dispatcher::IResolver* resolver = nullptr;
    IGpathctx* pathctx = nullptr;  ///< owned
    std::vector<char16_t const*> toolbox_roots;
    std::shared_ptr<Brennvik::PathManagement::IPathFactory> path_factory;
    EventMgrPtr event_manager;
    std::vector<FuncidxTuple*> funcidx_tuples;  ///< owned; index i is at i - 1
    int usage_logging_mode = 0;  ///< host: with 2, the synthetic scopes count as user code
    bool use_refresh_notification = true;
    std::pmr::unordered_map<char const*, int> funcname_table;
    PrivateFolderTable private_folders;
    std::vector<char16_t const*> extensions;  ///< lowest precedence first, then a null entry
    std::vector<std::u16string> extension_strings;
    std::vector<ExtensionConstructor*> extension_constructors;  ///< owned
    std::vector<Glm_GANTRO_fn*> load_modules;  ///< every living module, oldest first
    std::unordered_map<char16_t const*, Glm_file*> file_modules;
    BuiltinModuleTable class_modules;
    BuiltinModuleTable package_modules;
    BuiltinModuleTable loaded_class_modules;  ///< those handed to the array library
    BuiltinModuleTable loaded_package_modules;
    gdLogging* logger = &gdlogDefault;
    /// host: stops in the debugger, given the condition and whether a NaN or Inf is the cause
    boost::function<void(std::string const&, bool)> breakpoint_stop_callback;
    boost::function<bool(int, gxArray_tag**)> nan_inf_check_callback;  ///< host
    bool nan_inf_breakpoints_enabled = false;                          ///< host
    gdPathNotification* path_notification = &gdpnDefault;
    std::vector<int> refresh_funcidxs;  ///< the batch of the running or last path change
    std::vector<int> refresh_typeidxs;
    char16_t const* removed_builtin_location = nullptr;
    char16_t const* removed_builtin_folder = nullptr;
    gdFunctionCallProtectedDispatcher* frame_list = nullptr;    ///< kept without execution_stack
    std::shared_ptr<IExecutionFrameStack> frame_stack;          ///< host
    std::shared_ptr<IQueryableExecutionStack> execution_stack;  ///< host
    Gfh_GANTRO_fn_impl* base_function = nullptr;                ///< the scope of the prompt
    Gfh_GANTRO_fn_impl* empty_context_function = nullptr;
    int feval_funcidx = 0;
    int unknown_funcidx = 0;
    std::vector<ClassContext> class_contexts;
    ClassContextTracker* base_class_context_tracker = nullptr;  ///< owned
    bool case_sensitive_class_names = true;
    bool being_destroyed = false;
    /// host: resolves a function-handle array for the given arguments
    boost::function<Gfunction_handle*(gxArray_tag const*, int, gxArray_tag**)> handle_resolver;
    int instance_id = 0;
    bool iri_paths = true;
    std::vector<velmar::storage::vfs::CanonicalAbsoluteIRI> usage_logging_roots;

    // The library's own state, after the members whose order hosts rely on.

    /// Lends `extension_strings` and owns nothing: its one count, shared by every copy handed out,
    /// lets a host watch the list through a weak pointer for as long as the dispatcher lives.
    std::shared_ptr<std::vector<std::u16string> const> const extension_strings_view{
        &extension_strings, [](std::vector<std::u16string> const*) {}};
    /// By interned folder, oldest first, so that a folder's event costs only its own modules.
    std::unordered_map<char16_t const*, std::vector<Glm_file*>> folder_modules;
    std::vector<char16_t const*> leaving_folders;  ///< announced as removed, and not yet gone
    bool finishing_failed_event = false;           ///< while PathEventFailed runs
    /// While a frame lowers its function's use counts
    ClosingFrame* closing_frame = nullptr;
    /// The address of each handle that a record keeps although the handle does not clear it when
    /// it goes, with the name of that record. Such a handle is one of this dispatcher's and
    /// carries a mark, and its destructor has each record listed here forget it.
    std::set<std::pair<std::uintptr_t, int>> kept_under_other_names;

private:
    /// Both constructors begin here, so that the destructor undoes one that fails later.
    Gdispatcher(IGObjectSystem& classes, EventMgrPtr events);
    void constructor_helper(char16_t const* toolbox_folder, gdPathNotification* notification,
                            gdLogging* function_logger);
    void register_operators();

    int add_name(char const* hfuncname);
    void link_aliases(FuncidxTuple& added);

    template <class Argument>
    Gfunction_handle* lookupWithRUVOLogging(Gfh_GANTRO_fn* caller, int funcidx, int nin,
                                            Argument* arguments, CaseMismatchStrategy strategy);
    /// The own road. `caller` and `held` are the pointers that the lookup's watch follows.
    template <class Argument>
    Gfunction_handle* lookup_T(Gfh_GANTRO_fn*& caller, Gfh_GANTRO_fn*& held, int funcidx, int nin,
                               Argument* arguments, CaseMismatchStrategy strategy);
    /// The road of a lookup once more, when usage logging deleted what it answered.
    template <class Argument>
    Gfunction_handle* lookUpAgain(Gfh_GANTRO_fn*& caller, Gfh_GANTRO_fn*& held, int funcidx,
                                  int nin, Argument* arguments, CaseMismatchStrategy strategy);

    /// Every function index under the case-blind hash of its name, for the alias search.
    std::pmr::unordered_multimap<std::size_t, int> funcidxs_by_folded_name_{&name_nodes};
};

BVG_EXPORT FileModuleFactory __qa_get_Constructor(Gdispatcher const* dispatcher,
                                                  char16_t const* extension);

/// The current dispatcher's class system, or null.
extern "C" BVG_EXPORT IGObjectSystem* gdGetObjectSystem();
/// Loads the builtin libraries that provide a dotted class or package name.
extern "C" BVG_EXPORT void gdLoadModuleForPackageOrClass(char const* name);

namespace Brennvik::Dispatcher {

/// A configured dispatcher, with the host's services set up for it.
BVG_EXPORT std::unique_ptr<Gdispatcher> CreateShippingDispatcherForUnitTest(
    IGObjectSystem& object_system, Gdispatcher::EventMgrPtr event_manager,
    char16_t const** excluded_bundles, char16_t const* toolbox_folder,
    _namehash_context* namehash_context, char16_t const* platform_folder, gdLogging* logger);

/// Makes the path command refuse to set the path, for the rest of the process.
BVG_EXPORT void DisableGantropath();
BVG_EXPORT bool IsGantropathDisabled();

/// The dispatch-cache key of a call. The first argument is not used.
BVG_EXPORT GArgumentTypeIndexes CreateGArgumentTypeIndexes(int funcidx, int count,
                                                           int const* class_ids,
                                                           IGObjectSystem const& object_system,
                                                           IGantroFunctionTable const& table);
BVG_EXPORT GArgumentTypeIndexes CreateGArgumentTypeIndexes(int funcidx, int count,
                                                           gxArray_tag const* const* arguments,
                                                           IGObjectSystem const& object_system,
                                                           IGantroFunctionTable const& table);
BVG_EXPORT GArgumentTypeIndexes CreateGArgumentTypeIndexes(std::u16string const& name, int count,
                                                           int const* class_ids,
                                                           IGObjectSystem const& object_system,
                                                           IGantroFunctionTable const& table);

}  // namespace Brennvik::Dispatcher
