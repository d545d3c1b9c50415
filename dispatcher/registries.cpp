// The handles that answer a name without a file search: builtins and public functions.
#include <algorithm>
#include <new>
#include <string>
#include <utility>

#include "dispatcher/BuiltinFolderTable.hpp"
#include "dispatcher/FuncidxTuple.hpp"
#include "dispatcher/checkers.hpp"
#include "dispatcher/host_errors.hpp"
#include "dispatcher/kept_handles.hpp"
#include "dispatcher/lookup_errors.hpp"
#include "g_dispatcher2/messages.hpp"
#include "handles/rebind_notice.hpp"
#include "platform/errors/catalog.hpp"

namespace {

/// The first builtin of the name that is no method, or null.
Gfh_GANTRO_fn* FirstPlainBuiltin(FuncidxTuple const& record) {
    auto const found = std::ranges::find_if(record.publics, [](Gfh_GANTRO_fn* function) {
        return BuiltinChecker().check(function) && FunctionChecker().check(function);
    });
    return found == record.publics.end() ? nullptr : *found;
}

void NotifyOfRebind(Gdispatcher const& dispatcher, Gfh_GANTRO_fn* function) {
    if (function && !dispatcher.use_refresh_notification) gdNotifyRebind(dispatcher, *function);
}

/// Raises the error that says why no record may keep the function, or that there is no memory
/// for its mark.
[[noreturn, gnu::cold]] void RefuseRegistration(Gdispatcher const& dispatcher, int funcidx,
                                                Gfh_GANTRO_fn const& function) {
    namespace messages = GANTRO::dispatcher;
    std::u16string const name = dispatcher.get_unicodefuncname(funcidx);
    auto const text = [](nomra_core::MsgID const& reason) {
        return tq::i18n::MessageCatalog::get_message(reason, tq::i18n::BvLocale::global());
    };
    std::u16string why;
    using enum gdKeptHandles::Refusal;
    switch (gdKeptHandles::RefusalOf(dispatcher, funcidx, function)) {
        case Going:
            why = text(messages::cannotRegisterFunctionTextGoing(name));
            break;
        case OtherDispatcher:
            why = text(messages::cannotRegisterFunctionTextOtherDispatcher(name));
            break;
        case Untold:
            why = text(
                messages::cannotRegisterFunctionTextUntold(name, function.get_unicodefuncname()));
            break;
        case None:
            throw std::bad_alloc();
    }
    gxErrMsgId(messages::cannotRegisterFunction(why));
}

}  // namespace

void gdNotifyShadowedBuiltin(Gdispatcher const& dispatcher, int funcidx) {
    NotifyOfRebind(dispatcher, FirstPlainBuiltin(RecordOf(dispatcher, funcidx)));
}

void Gdispatcher::add_Builtin(Gfh_GANTRO_fn* builtin, char16_t const* location) {
    FuncidxTuple& record = RecordOf(*this, builtin->get_funcidx());
    record.has_builtin = true;
    ++record.builtin_count;
    record.builtin_location = location;
    if (location) builtin_folders->Add(*this, builtin, location);
}

void Gdispatcher::erase_Builtin(int funcidx) { --RecordOf(*this, funcidx).builtin_count; }

// The hook that hears of the change may delete the handle, which then has left the table itself.

void Gdispatcher::add_Public(int funcidx, Gfh_GANTRO_fn* function) {
    if (gdKeptHandles::RefusalOf(*this, funcidx, *function) != gdKeptHandles::Refusal::None)
        [[unlikely]]
        RefuseRegistration(*this, funcidx, *function);
    LifeWatch const watch(function);
    NotifyAndChange([&] { gdNotifyShadowedBuiltin(*this, funcidx); },
                    [&] {
                        if (watch.lost()) return;
                        if (!gdKeptHandles::MayRegister(*this, funcidx, *function))
                            RefuseRegistration(*this, funcidx, *function);
                        RecordOf(*this, funcidx).AddPublic(function);
                    });
}

void Gdispatcher::erase_Public(int funcidx, Gfh_GANTRO_fn* function) {
    LifeWatch const watch(function);
    NotifyAndChange([&] { NotifyOfRebind(*this, function); },
                    [&] {
                        if (!watch.lost()) RecordOf(*this, funcidx).ErasePublic(function);
                    });
}

bool Gdispatcher::is_builtin_funcidx(int funcidx) const {
    return funcidx != 0 && RecordOf(*this, funcidx).builtin_count > 0;
}

bool Gdispatcher::is_builtin_function(std::u16string const& name) const {
    int const funcidx = get_sfuncname_to_funcidx(name.c_str());
    return funcidx != 0 && is_builtin_funcidx(funcidx);
}

Gfh_GANTRO_fn* Gdispatcher::getBuiltinByName(std::u16string const& name) const {
    int const funcidx = get_sfuncname_to_funcidx(name.c_str());
    return funcidx != 0 ? FirstPlainBuiltin(RecordOf(*this, funcidx)) : nullptr;
}

Gfunction_handle* Gdispatcher::lookup_builtin(int funcidx, int nin, gxArray_tag** ins) {
    ErrorRaiser raiser;
    if (auto* method = object_system->FindBuiltinMethod(funcidx, nin, ins, raiser)) return method;

    FuncidxTuple& record = RecordOf(*this, funcidx);
    if (Gfh_GANTRO_fn* builtin = FirstPlainBuiltin(record)) return builtin;
    record.fh_error.set_raiser(raiser ? std::move(raiser)
                                      : UndefinedFunctionRaiser(*this, nin == 0));
    return &record.fh_error;
}
