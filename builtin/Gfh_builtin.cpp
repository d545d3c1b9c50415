#include "builtin/Gfh_builtin.hpp"

#include <typeinfo>

#include "builtin/thread_pool.hpp"
#include "dispatcher/builtin_errors.hpp"
#include "dispatcher/codecs.hpp"
#include "g_dispatcher2/Gdispatcher.hpp"
#include "g_dispatcher2/builtin_info.hpp"
#include "g_dispatcher2/error_annotation.hpp"
#include "g_dispatcher2/messages.hpp"
#include "platform/diagnostics/logger.hpp"
#include "platform/errors/catalog.hpp"
#include "platform/filesystem/pathname.hpp"
#include "platform/settings/switches.hpp"

Gfh_builtin::Gfh_builtin(Glm_GANTRO_fn_impl* module, Declaration const& declaration)
    : Gfh_GANTRO_fn_impl(module->get_dispatcher(), module, nullptr, declaration.funcidx,
                         declaration.typeidx, /*is_public=*/true, /*is_static=*/false,
                         /*is_first=*/false, declaration.priority),
      nargin_(declaration.nargin),
      nargout_(declaration.nargout),
      disallowed_in_thread_pool_(!declaration.allowed),
      guid_(declaration.guid),
      is_package_function_(declaration.is_package_function),
      toolbox_location_(declaration.toolbox_location) {
    set_lookup_scope(false);
}

Gfh_builtin::~Gfh_builtin() {
    if (is_package_function_) return;
    get_dispatcher()->erase_Builtin(get_funcidx());
    if (toolbox_location_) get_dispatcher()->erase_from_builtin_folder(this, toolbox_location_);
}

bool Gfh_builtin::bind(std::shared_ptr<Brennvik::builtin::BuiltinFcn> function) {
    if (qkIsTasksMode()) {
        disallowed_in_thread_pool_ =
            !IsBuiltinAdmitted(get_hfuncname(), !disallowed_in_thread_pool_);
    }
    // Set last, so that a handle never has code without having passed the lists.
    function_ = std::move(function);
    return function_ != nullptr;
}

std::weak_ptr<Brennvik::builtin::BuiltinFcn> Gfh_builtin::getBuiltinFcn() const {
    get_LoadModule()->load();
    return function_;
}

// Begins a cache line, as the lookup does, so that the speed of a call does not depend on the size
// of the code that the linker puts before it.
[[gnu::aligned(64)]] void Gfh_builtin::dispatch_gf(int nout, gxArray_tag** outs, int nin,
                                                   gxArray_tag** ins) {
    [[maybe_unused]] static velmar::core::log::Logger const logger("gtasks::constraints::builtins");
    try {
        if (disallowed_in_thread_pool_) RefuseBuiltin(get_hfuncname());
        function_->invoke(nout, outs, nin, ins);
    } catch (gnutil::except::INamedFuncException const&) {
        throw;
    } catch (velmar::core::except::IUserException& error) {
        // The innermost builtin names an error.
        if (!Brennvik::Dispatcher::HasBuiltinName(error)) NameBuiltinIn(error, get_hfuncname());
        throw;
    }
}

void Gfh_builtin::narginout(int* nargin, int* nargout) {
    if (nargin_ == kCountNotStated) {
        gxErrMsgId(GANTRO::narginout::doesNotApply(tq::i18n::MessageCatalog::get_message(
            GANTRO::narginout::doesNotApplyTextInformation(get_hfuncname()),
            tq::i18n::BvLocale::global())));
    }
    *nargin = nargin_;
    *nargout = nargout_;
}

bool Gfh_builtin::get_which(char16_t const*& path, char16_t const*& short_path,
                            char16_t const*& comment) const {
    Gdispatcher const& owner = *get_dispatcher();
    auto const intern = [&](std::u16string const& text) {
        return owner.unicode_names->insert(text);
    };
    bool const is_method = get_typeidx() != 0;
    std::u16string const class_name =
        is_method ? gdUtf8ToUtf16(owner.object_system->GetClassName(get_typeidx())) : u"";
    std::u16string const method = class_name + u" method";

    if (!toolbox_location_) {
        short_path = intern(u"built-in (undocumented)");
        path = is_method ? intern(u"built-in (undocumented " + method + u")") : short_path;
        comment = is_method ? intern(method) : nullptr;
        return true;
    }

    std::u16string folder = tq::filesystem::get_install_path() + u"/toolbox/" + toolbox_location_;
    if (is_method) folder += u"/@" + class_name;
    path = short_path = intern(u"built-in (" + folder + u"/" + get_unicodefuncname() + u")");
    if (owner.isBuiltinOnPath(get_funcidx())) {
        comment = is_method ? intern(method) : nullptr;
    } else {
        comment = intern(is_method ? method + u" (not on path)" : u"(not on path)");
    }
    return true;
}

bool gd_is_fh_builtin(Gfh_GANTRO_fn const* function) {
    return function->get_LoadModule()->get_FunctionType() == FunctionType_Builtin;
}

bool gd_is_fh_builtin(Gfunction_handle const* handle) {
    return handle && typeid(*handle) == typeid(Gfh_builtin);
}

bool qa_has_fh_builtin_fun(Gfh_GANTRO_fn* builtin) {
    return static_cast<Gfh_builtin*>(builtin)->has_direct_entry_point();
}

char16_t const* qa_gd_get_fh_builtin_hbi(Gfh_GANTRO_fn* builtin) {
    return static_cast<Gfh_builtin*>(builtin)->toolbox_location();
}
