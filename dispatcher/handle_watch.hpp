// Knowing, after a call into the host, whether a handle or module held across it may have gone.
//
// A hook may add and remove modules and handles. Code that holds a pointer, an index or an
// iterator into the dispatcher's lists across a hook notes a watch before it, and after it asks
// the watch: nearly always nothing was deleted, and the pointer may be read at once.
//
// Both watches hear of the same deletions. A `DeletionWatch` costs nothing to make and serves
// code that holds many pointers, at the price of a scan after a deletion, and is fooled by a
// newcomer that takes a deleted one's address. A `LifeWatch` follows one handle or module
// exactly, and serves one that is being changed or made, which no module may list yet.
#pragma once

#include <algorithm>
#include <boost/core/noncopyable.hpp>
#include <cstdint>

#include "g_dispatcher2/Gdispatcher.hpp"

/// Whether the handle is one of a living module of the dispatcher. It looks through every module
/// and never reads the handle, so it is slow, and safe for a pointer to freed memory.
inline bool gdIsLiveHandle(Gdispatcher const& dispatcher, Gfh_GANTRO_fn const* function) {
    return std::ranges::any_of(dispatcher.load_modules, [&](Glm_GANTRO_fn const* module) {
        auto const& handles = module->get_FunctionHandles();
        return std::ranges::find(handles, function) != handles.end();
    });
}

/// The same for a module.
inline bool gdIsLiveModule(Gdispatcher const& dispatcher, Glm_GANTRO_fn const* module) {
    return std::ranges::find(dispatcher.load_modules, module) != dispatcher.load_modules.end();
}

/// Notes the deletions made so far on this thread. Cheap to make and to ask; only `IsAlive` after
/// a deletion looks through the modules.
class DeletionWatch {
public:
    DeletionWatch() noexcept : start_(Gdispatcher::deletion_count()) {}

    /// Whether a handle or module was deleted since the watch was made or restarted.
    bool SawDeletion() const noexcept { return Gdispatcher::deletion_count() != start_; }
    void Restart() noexcept { start_ = Gdispatcher::deletion_count(); }

    /// Whether a handle that lived when the watch began may still be read. A null one may.
    bool IsAlive(Gdispatcher const& dispatcher, Gfh_GANTRO_fn const* function) const {
        return !function || !SawDeletion() || gdIsLiveHandle(dispatcher, function);
    }
    bool IsAlive(Gdispatcher const& dispatcher, Glm_GANTRO_fn const* module) const {
        return !SawDeletion() || gdIsLiveModule(dispatcher, module);
    }

private:
    std::uint64_t start_;
};

/// Tells exactly whether one handle or module was destroyed while the watch stood, without ever
/// reading it. Only the destructors of the library's handle and module bases report, and they do
/// so on the thread that runs their dispatcher. Watches nest as the scopes that hold them.
class LifeWatch : boost::noncopyable {
public:
    explicit LifeWatch(Gfh_GANTRO_fn const* function) noexcept
        : LifeWatch(static_cast<void const*>(function)) {}
    explicit LifeWatch(Glm_GANTRO_fn const* module) noexcept
        : LifeWatch(static_cast<void const*>(module)) {}
    ~LifeWatch();

    bool lost() const noexcept { return lost_; }

    /// Each handle's and each module's destructor calls this first. It counts as a deletion.
    static void Destroying(Gfh_GANTRO_fn const* function) noexcept { Lose(function); }
    static void Destroying(Glm_GANTRO_fn const* module) noexcept { Lose(module); }

private:
    explicit LifeWatch(void const* object) noexcept;
    static void Lose(void const* object) noexcept;

    void const* object_;
    LifeWatch* outer_;
    bool lost_ = false;
};
