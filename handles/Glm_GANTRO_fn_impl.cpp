// A module's life: loading, unloading, and what holds it loaded.
#include "g_dispatcher2/Glm_GANTRO_fn_impl.hpp"

#include <algorithm>
#include <exception>
#include <utility>

#include "dispatcher/FuncidxTuple.hpp"
#include "dispatcher/handle_watch.hpp"
#include "dispatcher/host_errors.hpp"
#include "dispatcher/scopes.hpp"
#include "g_dispatcher2/Gdispatcher.hpp"
#include "g_dispatcher2/messages.hpp"
#include "handles/closing_frame.hpp"
#include "platform/diagnostics/terminate.hpp"
#include "platform/settings/interrupts.hpp"

namespace {

using Listeners = std::vector<std::shared_ptr<IGlmUnloadEventListener>>;

/// The module has forgotten these listeners, so one that fails must not cost the others their only
/// notice. Each error is given to `failed`.
template <class Failed>
void TellNewestFirst(Listeners const& listeners, void (IGlmUnloadEventListener::*notice)(),
                     Failed const& failed) {
    for (auto listener = listeners.rbegin(); listener != listeners.rend(); ++listener) {
        try {
            (**listener.*notice)();
        } catch (...) {
            failed(std::current_exception());
        }
    }
}

/// The first error is raised at the end.
void TellNewestFirst(Listeners const& listeners, void (IGlmUnloadEventListener::*notice)()) {
    std::exception_ptr first_error;
    TellNewestFirst(listeners, notice, [&](std::exception_ptr error) {
        if (!first_error) first_error = std::move(error);
    });
    if (first_error) std::rethrow_exception(first_error);
}

/// Tells the host that a handle leaves the public table while the handle is still whole. It leaves
/// first, so that no lookup of a hook finds it.
void Unpublish(Gdispatcher const& dispatcher, Gfh_GANTRO_fn* handle) {
    if (!handle->is_public() || handle->get_parent()) return;
    RecordOf(dispatcher, handle->get_funcidx()).ErasePublic(handle);
    handle->set_public(false);
}

}  // namespace

Glm_GANTRO_fn_impl::Glm_GANTRO_fn_impl(Gdispatcher* dispatcher, char16_t const* hfull_path)
    : dispatcher_(dispatcher), hfull_path_(hfull_path) {
    handles_.reserve(1);
    dispatcher_->add_LoadModules(this);
}

Glm_GANTRO_fn_impl::~Glm_GANTRO_fn_impl() { begin_deletion(); }

void Glm_GANTRO_fn_impl::begin_deletion() noexcept {
    if (tearing_down_) return;
    tearing_down_ = true;
    HeldWatch::Destroying(this);
    // A hook that unloads the module must not delete it a second time.
    delete_after_unload_ = false;
    // Unlisted before any hook runs, so that no host takes it for a living module.
    dispatcher_->erase_LoadModule(this);
    while (!handles_.empty()) {
        Gfh_GANTRO_fn* const handle = handles_.back();
        // A handle takes itself off the list, also when a hook destroys it.
        auto const listed = [&] { return !handles_.empty() && handles_.back() == handle; };
        dispatcher_->path_notification->function_delete_notification(handle);
        if (listed()) RunTeardownStep(*dispatcher_, [&] { Unpublish(*dispatcher_, handle); });
        if (listed()) delete handle;
    }
    notifyOfRelease();
}

void Glm_GANTRO_fn_impl::load_now() {
    ktInterruptMode const no_interrupts(ktInterruptMode::off);
    try_load();
    if (post_load_pending_ && load_state_ == Loaded) {
        post_load_pending_ = false;
        PostLoadFcn();
    }
}

void Glm_GANTRO_fn_impl::try_load() {
    // What a going module would load, its deletion would not undo.
    if (tearing_down_) return;
    if (load_state_ == Loading) gxErrMsgId(GANTRO::dispatcher::recursiveLoading(hfull_path_));

    load_state_ = Loading;
    try {
        load_gf();
        load_state_ = Loaded;
    } catch (...) {
        // Unloading undoes what was done so far, and may delete this module. Should it fail too,
        // the module must still not pass for loaded, and the load's error is the one to report.
        load_state_ = Loaded;
        try {
            unload();
        } catch (...) {
            load_state_ = NotLoaded;
        }
        throw;
    }
}

void Glm_GANTRO_fn_impl::unload() {
    if (load_state_ != Loaded || unloading_) return;
    {
        RaisedFlag const unloading(unloading_);
        CurrentDispatcherScope const current(dispatcher_);
        PreUnloadFcn();
        notifyOfUnload();
        clear_pending_ = false;
        unload_gf();
        load_state_ = NotLoaded;
        post_load_pending_ = false;
    }
    if (delete_after_unload_) delete_unless_held();
}

void Glm_GANTRO_fn_impl::delete_unless_held() {
    if (tearing_down_) return;  // its deletion is running
    // Open frames still need their functions, and a closing one is still on the host's stack.
    ClosingFrame* const closing = FrameOf(dispatcher_->closing_frame, this);
    if (use_count_ == 0 && !closing) {
        delete this;
        return;
    }
    clear_pending_ = deletion_waits_ = true;
    ++waits_asked_;
    if (closing) closing->module_waits = true;
}

bool Glm_GANTRO_fn_impl::clear() {
    if (get_lock_count() > 0) return false;
    if (get_use_count() > 0) {
        clear_pending_ = true;
        ++waits_asked_;
        return false;
    }
    unload();
    return true;
}

void Glm_GANTRO_fn_impl::check_unload() {
    if (!clear_pending_ || get_lock_count() != 0 || use_count_ != 0) return;
    if (deletion_waits_ && load_state_ == NotLoaded)
        delete_unless_held();
    else
        unload();
}

void Glm_GANTRO_fn_impl::decrement_use_count() {
    --use_count_;
    if (!clear_pending_) return;
    ClosingFrame const* const closing = FrameOf(dispatcher_->closing_frame, this);
    if (!closing || !closing->uncount_only) check_unload();
}

void Glm_GANTRO_fn_impl::decrement_lock_count() {
    --lock_count_;
    check_unload();
}

char16_t const* Glm_GANTRO_fn_impl::get_aspects(int&, int&, bool&, bool&, bool&) {
    velmar::core::diag::terminate(
        "should never reach", "export/include/g_dispatcher2/Glm_GANTRO_fn_impl", 221,
        "virtual const uchar* Glm_GANTRO_fn_impl::get_aspects(int&, int&, bool&, bool&, bool&)");
}

void Glm_GANTRO_fn_impl::add_FunctionHandle(Gfh_GANTRO_fn* handle) { handles_.push_back(handle); }

void Glm_GANTRO_fn_impl::erase_FunctionHandle(Gfh_GANTRO_fn* handle) {
    // Teardown deletes from the back, and must not search the whole list for each handle.
    if (tearing_down_ && !handles_.empty() && handles_.back() == handle) {
        handles_.pop_back();
        return;
    }
    auto const found = std::ranges::find(handles_, handle);
    if (found != handles_.end()) handles_.erase(found);
}

void Glm_GANTRO_fn_impl::addListener(IGlmUnloadEventListener* listener) {
    auto shared = listener->shared_from_this();
    if (std::find(listeners_.begin(), listeners_.end(), shared) == listeners_.end())
        listeners_.push_back(std::move(shared));
}

void Glm_GANTRO_fn_impl::removeListener(IGlmUnloadEventListener* listener) {
    std::erase(listeners_, listener->shared_from_this());
}

void Glm_GANTRO_fn_impl::notifyOfUnload() {
    TellNewestFirst(std::exchange(listeners_, {}), &IGlmUnloadEventListener::lmUnloaded);
}

void Glm_GANTRO_fn_impl::notifyOfRelease() noexcept {
    // Sent as the module goes, when there is no caller to raise to.
    TellNewestFirst(std::exchange(listeners_, {}), &IGlmUnloadEventListener::lmReleased,
                    [this](std::exception_ptr error) { HandOnTeardownError(*dispatcher_, error); });
}
