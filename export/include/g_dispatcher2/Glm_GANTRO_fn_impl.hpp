#pragma once

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/interfaces/load_module.hpp"

class Gdispatcher;

/// The base of every module: it loads on demand, counts calls and locks, and owns its handles.
///
/// Make it with `new` and then make its handles, the main function first. The dispatcher owns it
/// from its construction, and it is used on the dispatcher's thread. Whoever deletes it earlier
/// unloads it first; deleted while loaded, it skips its kind's unload. A load that fails leaves it
/// unloaded.
///
/// Its deletion tells the host of each handle, last first, that it is about to be deleted, deletes
/// it, and then tells the listeners that the module goes. From the start of these hooks the module
/// is going: it is off the dispatcher's lists of modules, it loads no more, and nothing deletes it
/// again; each handle leaves the dispatcher's tables as it goes. A hook may still ask the module
/// and its remaining handles what they know, and may unload it. A code-file module is whole
/// meanwhile (Glm_file says when); of any other kind, only this base part stands.
class BVG_EXPORT Glm_GANTRO_fn_impl : public Glm_GANTRO_fn {
public:
    enum LoadState : int { NotLoaded = 0, Loading = 1, Loaded = 2 };

    /// `hfull_path` is interned, or null.
    Glm_GANTRO_fn_impl(Gdispatcher* dispatcher, char16_t const* hfull_path);
    Glm_GANTRO_fn_impl(Glm_GANTRO_fn_impl const&) = delete;
    Glm_GANTRO_fn_impl& operator=(Glm_GANTRO_fn_impl const&) = delete;
    ~Glm_GANTRO_fn_impl() override;

    bool isBrennvikCode() const override;
    char16_t const* get_hdir() const override { return hdir_; }
    bool is_file() const override { return hdir_ != nullptr; }
    bool is_private() const override { return is_private_; }
    Gfh_GANTRO_fn* get_private(int /*funcidx*/) override { return nullptr; }
    GANTRO_FunctionType get_FunctionType() const override { return FunctionType_None; }
    void setUserMode(bool /*on*/) override {}
    bool getUserMode() override { return false; }

    void load_gf() override {}
    void try_load() override;
    void load() override {
        if (load_state_ != Loaded) load_now();
    }
    void unload_gf() override {}
    /// The module deletes itself after its next unload, as soon as none of its functions runs.
    void delete_on_unload() override { clear_pending_ = delete_after_unload_ = true; }
    void unload() override;
    void check_unload() override;
    bool clear() override;
    bool is_loaded() const override { return load_state_ == Loaded; }
    bool is_loading() const override;

    /// Stops the process: a kind whose handles are made with function index 0 overrides it.
    char16_t const* get_aspects(int& funcidx, int& typeidx, bool& is_public, bool& is_static,
                                bool& is_first) override;
    Gfh_GANTRO_fn* get_FunctionHandle() const override {
        return handles_.empty() ? nullptr : handles_.front();
    }
    std::vector<Gfh_GANTRO_fn*> const& get_FunctionHandles() const override { return handles_; }
    char16_t const* get_hFullPath() const override { return hfull_path_; }
    boost::optional<velmar::storage::vfs::CanonicalAbsoluteIRI> const& get_fullPathIRI()
        const override;
    boost::optional<velmar::storage::vfs::AbsoluteIRI> const& get_dirIRI() const override;
    Gfh_GANTRO_fn* findWithinFileFunction(char const* /*name*/) override { return nullptr; }

    int get_use_count() const override { return use_count_; }
    int get_lock_count() const override { return lock_count_; }
    void increment_use_count() override { ++use_count_; }
    void decrement_use_count() override;
    void increment_lock_count() override { ++lock_count_; }
    void decrement_lock_count() override;

    void ReclaimMemory() override {}
    bool AreModuleInternalsVisibleToUser() const override { return true; }
    void addListener(IGlmUnloadEventListener* listener) override;
    void removeListener(IGlmUnloadEventListener* listener) override;
    void PostLoadFcn() override {}
    void PreUnloadFcn() override {}

    /// Called by a handle's constructor and destructor.
    void add_FunctionHandle(Gfh_GANTRO_fn* handle);
    void erase_FunctionHandle(Gfh_GANTRO_fn* handle);

    /// Tell every listener, newest first, and forget them. An unload notice raises the first
    /// error of a listener once all have heard; a release notice, sent as the module goes, hands
    /// each to the event manager's exception handler.
    void notifyOfUnload();
    void notifyOfRelease() noexcept;

    Gdispatcher* get_dispatcher() const { return dispatcher_; }

protected:
    /// The first step of the deletion, which runs the hooks above; later calls do nothing. The
    /// destructor takes it unless the kind took it while the module was whole.
    void begin_deletion() noexcept;
    bool is_going() const { return tearing_down_; }
    /// Makes this a file module; only Glm_file may.
    void set_folder(char16_t const* hdir, bool is_private) {
        hdir_ = hdir;
        is_private_ = is_private;
    }
    /// Asks for PostLoadFcn once the running load has succeeded.
    void request_post_load() { post_load_pending_ = true; }
    /// Moves the chosen handles to the end of the list, where they cost least to delete.
    template <class Predicate>
    void move_handles_last(Predicate chosen) {
        std::stable_partition(handles_.begin(), handles_.end(), std::not_fn(chosen));
    }

private:
    // A frame asks whether a clear waits, which alone can make its end unload the module, and
    // whether a hook asked for one while it opened.
    friend class gdFunctionCallProtectedDispatcher;

    void load_now();
    /// Deletes the module now, or once its calls have ended and their frames are off the stack.
    void delete_unless_held();
    void decide_product_code() const;
    template <class Compute>
    void compute_once(std::atomic<bool>& known, Compute compute) const;

    Gdispatcher* dispatcher_;
    char16_t const* hfull_path_;
    char16_t const* hdir_ = nullptr;
    bool is_private_ = false;
    bool clear_pending_ = false;
    bool delete_after_unload_ = false;
    bool deletion_waits_ = false;  // unloaded during a call, and to go when that ends
    unsigned waits_asked_ = 0;     // clears and deletions that were asked while calls ran
    bool unloading_ = false;
    bool tearing_down_ = false;  // the deletion has begun: the handles go, last first
    std::vector<Gfh_GANTRO_fn*> handles_;
    LoadState load_state_ = NotLoaded;
    int use_count_ = 0;
    int lock_count_ = 0;
    bool post_load_pending_ = false;
    std::vector<std::shared_ptr<IGlmUnloadEventListener>> listeners_;

    // Each answer is computed under the mutex, and is read freely once it is known.
    mutable std::atomic<bool> product_code_known_ = false;
    mutable std::atomic<bool> file_iri_known_ = false;
    mutable std::atomic<bool> folder_iri_known_ = false;
    mutable bool is_product_code_ = false;
    mutable boost::optional<velmar::storage::vfs::CanonicalAbsoluteIRI> file_iri_;
    mutable boost::optional<velmar::storage::vfs::AbsoluteIRI> folder_iri_;
    mutable std::recursive_mutex answers_mutex_;
};

/// Whether an interned module path stands for no file.
inline bool gdIsFilelessPath(char16_t const* path) { return path && path[0] == u'%'; }
