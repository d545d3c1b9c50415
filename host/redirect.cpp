/*
 * Makes a function handle that stands for a file under another name and passes its calls on to the
 * handle that the dispatcher gives for that file. Each call looks up the target, ties its load
 * module to the redirect's own RedirectModule, and then dispatches with the arguments unchanged.
 * Before the first call there is no target, so the redirect does not count as loaded.
 */
#include "host/redirect.hpp"

#include "g_dispatcher2/Gdispatcher.hpp"
#include "g_dispatcher2/Gfh_GANTRO_fn_impl.hpp"
#include "g_dispatcher2/Glm_LoadModuleClient.hpp"
#include "host/errors.hpp"
#include "platform/arrays/classes.hpp"
#include "platform/text/convert.hpp"

namespace host {
namespace {

/// It counts as loaded only while its target is, and is locked along with it.
class RedirectModule final : public Glm_GANTRO_fn_impl {
public:
    using Glm_GANTRO_fn_impl::Glm_GANTRO_fn_impl;
    GANTRO_FunctionType get_FunctionType() const override { return FunctionType_Redirect; }

    bool is_loaded() const override {
        Glm_GANTRO_fn const* const target = target_.get_LoadModule();
        return Glm_GANTRO_fn_impl::is_loaded() && target && target->is_loaded();
    }

    int get_lock_count() const override {
        Glm_GANTRO_fn const* const target = target_.get_LoadModule();
        return Glm_GANTRO_fn_impl::get_lock_count() + (target ? target->get_lock_count() : 0);
    }

    void follow(Glm_GANTRO_fn* target) {
        // Runs on every call, so it registers again only when the target's module has changed.
        if (target != target_.get_LoadModule()) target_.registerLoadModule(target);
    }

private:
    Glm_LoadModuleClient target_{nullptr};
};

class Redirect final : public Gfh_GANTRO_fn_impl {
public:
    Redirect(Gdispatcher& dispatcher, char16_t const* file, int funcidx, int typeidx)
        : Gfh_GANTRO_fn_impl(&dispatcher, new RedirectModule(&dispatcher, file), nullptr, funcidx,
                             typeidx, /*is_public=*/false, /*is_static=*/typeidx != 0,
                             /*is_first=*/false, /*priority=*/0),
          method_{file} {
        set_lookup_scope(false);
    }

    // Static was set from a typeidx other than 0, which marks a constructor; what remains is a
    // package function.
    bool isPackageFunction() const override { return !is_static(); }
    gxMethod* getGxMethod() override { return &method_; }
    /// The target's frame is the one that counts.
    bool need_FunctionExecutionFrame() override { return false; }

    void dispatch_gf(int nout, gxArray_tag** outs, int nin, gxArray_tag** ins) override {
        // Looked up on each call, so no pointer to the target's handle is kept between calls.
        Gfh_GANTRO_fn* const target =
            get_dispatcher()->create_fh_GANTRO_fn(method_.full_path.c_str());
        if (!target) {
            fail(error_id::kUnreadableFile,
                 "No file kind takes " + tq::i18n::ustring_to_utf8(method_.full_path) + ".");
        }
        // The cast holds because the constructor gave the base a RedirectModule. Following comes
        // before the dispatch, so a lock that the target takes during the call already counts
        // here.
        static_cast<RedirectModule*>(get_LoadModule())->follow(target->get_LoadModule());
        target->dispatch(nout, outs, nin, ins);
    }

private:
    gxMethod method_;
};

}  // namespace

Gfh_GANTRO_fn* make_redirect(Gdispatcher& dispatcher, char16_t const* file, int funcidx,
                             int typeidx) {
    return new Redirect(dispatcher, file, funcidx, typeidx);
}

}  // namespace host
