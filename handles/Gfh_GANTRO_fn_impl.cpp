// A handle's life, identity and counts.
#include "g_dispatcher2/Gfh_GANTRO_fn_impl.hpp"

#include <string_view>
#include <utility>

#include "dispatcher/FuncidxTuple.hpp"
#include "dispatcher/codecs.hpp"
#include "dispatcher/handle_watch.hpp"
#include "dispatcher/host_errors.hpp"
#include "dispatcher/kept_handles.hpp"
#include "dispatcher/lookup_errors.hpp"
#include "dispatcher/names.hpp"
#include "g_dispatcher2/Gdispatcher.hpp"
#include "g_dispatcher2/messages.hpp"
#include "handles/rebind_notice.hpp"
#include "platform/errors/catalog.hpp"
#include "platform/text/letter_case.hpp"
#include "search/partial_path.hpp"

namespace {

/// Outside class folders, a file's main function is the constructor of the class of its name.
bool IsConstructorByName(Gfh_GANTRO_fn_impl const& function, int typeidx) {
    Glm_GANTRO_fn const& module = *function.get_LoadModule();
    if (!module.get_hdir() || module.get_FunctionHandle() != &function) return false;
    if (!gdClassNameOfFolder(module.get_hdir()).empty()) return false;

    using namespace tq::i18n;
    Gdispatcher const& dispatcher = *function.get_dispatcher();
    CasePolicy const policy =
        dispatcher.case_sensitive_class_names ? case_sensitive : case_insensitive;
    char const* const class_name = dispatcher.object_system->GetClassName(typeidx);
    return detail::compare(gdUtf8ToUtf16(WithoutPackage(class_name)),
                           gdUtf8ToUtf16(WithoutPackage(function.get_hfuncname())), policy) == 0;
}

/// Runs the steps in turn, and stops after one in which what the watch follows goes.
template <class... Steps>
void UntilLost(LifeWatch const& watch, Steps const&... steps) {
    (void)((steps(), !watch.lost()) && ...);
}

/// Makes a handle that is whole findable, through its module and by its name. No hook is called.
void Enter(Gfh_GANTRO_fn_impl& function) {
    Glm_GANTRO_fn_impl& module = *function.get_LoadModule();
    module.add_FunctionHandle(&function);
    if (!function.is_public() || function.get_parent()) return;
    try {
        // Drops what lookups of the name found before, those of hooks meanwhile too.
        RecordOf(*function.get_dispatcher(), function.get_funcidx()).AddPublic(&function);
    } catch (...) {
        module.erase_FunctionHandle(&function);  // no destructor will
        throw;
    }
}

}  // namespace

Gfh_GANTRO_fn_impl::Gfh_GANTRO_fn_impl(Gdispatcher* dispatcher, Glm_GANTRO_fn_impl* module,
                                       Gfh_GANTRO_fn* parent, int funcidx, int typeidx,
                                       bool is_public, bool is_static, bool is_first, int priority)
    : priority_(priority), dispatcher_(dispatcher), module_(module), parent_(parent) {
    if (funcidx == 0) module_->get_aspects(funcidx, typeidx, is_public, is_static, is_first);
    funcidx_ = funcidx;
    typeidx_ = typeidx;
    set_static(is_static);
    set_typeidx(typeidx);
    is_public_ = is_public;
    is_first_ = is_first;

    // The host hears of the new name before the handle can be found: a hook must neither keep,
    // call nor delete a handle that is still being made. It may delete the module, though.
    LifeWatch const watch(module_);
    if (!parent_) {
        if (is_public_) {
            // The host hears of the builtin that the handle may shadow; what its entry would
            // drop from the caches goes now, and silently.
            gdNotifyShadowedBuiltin(*dispatcher_, funcidx_);
            dispatcher_->cache_invalidate(funcidx_, Gdispatcher::Silent);
        }
        dispatcher_->clear_FuncidxTuple(funcidx_, Gdispatcher::Notify);
    }
    if (watch.lost()) [[unlikely]]
        RaiseUndefinedFunction(*dispatcher_, get_unicodefuncname(), false);
    Enter(*this);
}

Gfh_GANTRO_fn_impl::~Gfh_GANTRO_fn_impl() {
    // From here on a lookup of the hooks below may answer it, but keeps it nowhere.
    going_ = true;
    HeldWatch::Destroying(this);
    if (kept_under_other_names_) [[unlikely]]
        gdKeptHandles::Forget(*this);
    if (!parent_) dispatcher_->clear_FuncidxTuple(funcidx_, Gdispatcher::Silent);
    // Out of reach before the host hears of it: its hook may delete the module, which must not
    // delete this handle again, or look the name up. The module is not touched afterwards. A
    // handle that is no longer public may still be listed, while the host hears that it leaves.
    module_->erase_FunctionHandle(this);
    if (!parent_) RecordOf(*dispatcher_, funcidx_).ErasePublic(this);
    RunTeardownStep(*dispatcher_, [this] { Gfh_GANTRO_fn_impl::set_public(false); });
    notify_clear_event_subscribers();
}

void Gfh_GANTRO_fn_impl::set_aspects(int funcidx, int typeidx, bool is_public, bool is_static,
                                     bool is_first) {
    // A hook of the host that hears of a step may delete this handle: then nothing more is done.
    LifeWatch const watch(this);
    UntilLost(
        watch,
        [&] {
            // Nothing may go on holding this handle under its former name.
            if (!parent_ && funcidx_ != 0 && funcidx_ != funcidx)
                dispatcher_->clear_FuncidxTuple(funcidx_, Gdispatcher::Notify);
        },
        [&] { set_public(false); },
        [&] {
            // A hook of the steps before may have kept it under its former name, as its own:
            // from now on that takes a mark.
            int const former = std::exchange(funcidx_, funcidx);
            if (!parent_ && former != 0 && former != funcidx) {
                dispatcher_->clear_FuncidxTuple(former, Gdispatcher::Silent);
                gdKeptHandles::KeepRegistrations(*this, former);
            }
            typeidx_ = typeidx;
            set_static(is_static);
            set_typeidx(typeidx);
        },
        [&] { set_public(is_public); },
        [&] {
            is_first_ = is_first;
            if (!parent_) dispatcher_->clear_FuncidxTuple(funcidx, Gdispatcher::Notify);
        });
}

void Gfh_GANTRO_fn_impl::set_public(bool is_public) {
    if (is_public == is_public_) return;
    is_public_ = is_public;
    if (parent_) return;
    if (is_public)
        dispatcher_->add_Public(funcidx_, this);
    else
        dispatcher_->erase_Public(funcidx_, this);
}

void Gfh_GANTRO_fn_impl::set_typeidx(int typeidx) {
    typeidx_ = typeidx;
    if (typeidx != 0 && !is_static_ && IsConstructorByName(*this, typeidx)) is_static_ = true;
}

void Gfh_GANTRO_fn_impl::increment_use_count() {
    module_->increment_use_count();
    ++use_count_;
}

void Gfh_GANTRO_fn_impl::decrement_use_count() {
    --use_count_;
    module_->decrement_use_count();
}

Gfh_GANTRO_fn* Gfh_GANTRO_fn_impl::get_ancestor() const {
    Gfh_GANTRO_fn* function = const_cast<Gfh_GANTRO_fn_impl*>(this);
    while (Gfh_GANTRO_fn* const parent = function->get_parent()) function = parent;
    return function;
}

bool Gfh_GANTRO_fn_impl::get_which(char16_t const*& path, char16_t const*& short_path,
                                   char16_t const*& comment) const {
    path = short_path = module_->get_hFullPath();
    comment = nullptr;
    return true;
}

Gfh_GANTRO_fn* Gfh_GANTRO_fn_impl::getFunctionInLexicalScope(std::u16string const& name) const {
    int const funcidx = dispatcher_->set_sfuncname_to_funcidx(name.c_str());
    Gfh_GANTRO_fn* const hidden = get_hidden(funcidx);
    return hidden && hidden->get_funcidx() == funcidx ? hidden : nullptr;
}

void Gfh_GANTRO_fn_impl::narginout(int* /*nargin*/, int* /*nargout*/) {
    gxErrMsgId(GANTRO::narginout::doesNotApply(tq::i18n::MessageCatalog::get_message(
        GANTRO::narginout::doesNotApplyTextAnswer(get_hfuncname()))));
}
