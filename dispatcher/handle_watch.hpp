// Knowing, after a call into the host, whether a handle or module held across it may have gone.
//
// A hook may add and remove modules and handles. Code that holds a pointer, an index or an
// iterator into the dispatcher's lists across a hook notes a watch before it, and after it asks
// the watch: nearly always nothing was deleted, and the pointer may be read at once.
#pragma once

#include <algorithm>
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
