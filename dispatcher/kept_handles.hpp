// Records that keep a handle under a name that is not its own.
//
// The class system may answer a name with any handle, a local function too, and a host may
// register a handle under any name; the record of that name then keeps it. A handle's destructor
// clears the records of its own name and of its aliases, and a local function's clears none. So a
// handle that any other record keeps carries a mark, set where that record is written, and the
// dispatcher lists beside it the names whose records keep it; when it goes, each of those forgets
// it. The destructor takes only one registration under the handle's own name off the list of
// registered handles, so a second one takes a mark too, and so does one under a name that the
// handle leaves. A handle kept under its own name pays one compare where the record is written,
// and nothing where it is read. All of it runs on the dispatcher's thread.
#pragma once

#include "g_dispatcher2/Gdispatcher.hpp"
#include "g_dispatcher2/Gfh_GANTRO_fn_impl.hpp"

class gdKeptHandles {
public:
    /// Whether a record of `funcidx` may keep `function`, which is marked first unless it clears
    /// that record itself when it goes. False when it cannot be marked (no memory for the mark, or
    /// a handle that does not derive from the library's base and so never says that it goes), for
    /// a handle of another dispatcher, which clears only that one's records, and for a handle
    /// whose destructor has begun, which has forgotten its records already: then no record may
    /// keep it, so a lookup answers it without keeping it and its registration is refused. A
    /// handle that does not derive from the base is kept under its own name, as its dispatcher
    /// cannot be told.
    static bool MayKeep(Gdispatcher& dispatcher, int funcidx, Gfh_GANTRO_fn& function) {
        if (function.get_funcidx() == funcidx && !function.get_parent() &&
            IsOwnOrUnknown(dispatcher, function)) [[likely]]
            return true;
        return Mark(dispatcher, funcidx, function);
    }

    /// Why no record of `funcidx` may keep `function`, whatever memory there is.
    enum class Refusal {
        None,
        Going,            // its destructor has begun
        OtherDispatcher,  // it clears only the records of its own dispatcher
        Untold,  // it does not derive from the base, and is not a main function of this name
    };
    static Refusal RefusalOf(Gdispatcher const& dispatcher, int funcidx,
                             Gfh_GANTRO_fn const& function);

    /// Whether the registered handles of `funcidx` may list `function` once more. A handle that is
    /// listed there already is marked first, as its destructor takes one registration off.
    static bool MayRegister(Gdispatcher& dispatcher, int funcidx, Gfh_GANTRO_fn& function);

    /// For a handle that has left the name `former`: a registration there, which its destructor
    /// no longer finds, is marked, or dropped when there is no memory for the mark.
    static void KeepRegistrations(Gfh_GANTRO_fn_impl& function, int former) noexcept;

    /// For the destructor of a marked handle: each record that the mark lists forgets it,
    /// silently.
    static void Forget(Gfh_GANTRO_fn_impl& function) noexcept;

private:
    /// The reasons that may hold for a handle that derives from the base.
    static Refusal RefusalOfDerived(Gdispatcher const& dispatcher,
                                    Gfh_GANTRO_fn_impl const& function) {
        if (function.get_dispatcher() != &dispatcher) return Refusal::OtherDispatcher;
        return function.going_ ? Refusal::Going : Refusal::None;
    }
    static bool IsOwnOrUnknown(Gdispatcher const& dispatcher, Gfh_GANTRO_fn& function) {
        auto const* const base = dynamic_cast<Gfh_GANTRO_fn_impl const*>(&function);
        return !base || RefusalOfDerived(dispatcher, *base) == Refusal::None;
    }
    static bool Mark(Gdispatcher& dispatcher, int funcidx, Gfh_GANTRO_fn& function) noexcept;
};
