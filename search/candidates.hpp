// A candidate list is two vectors of equal length: handles, any of which may be null, and the
// interned path shown for each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "dispatcher/handle_watch.hpp"
#include "g_dispatcher2/IGpathctx.hpp"

class Gfh_GANTRO_fn;

/// Appends the pair unless its handle (or, for a null handle, its path text) is listed already.
void gdAddUniqueCandidate(std::vector<Gfh_GANTRO_fn*>& handles, std::vector<char16_t const*>& paths,
                          Gfh_GANTRO_fn* handle, char16_t const* path);

/// The path of a candidate whose handle went while a run held it; its handle is then null.
extern char16_t const gdGoneCandidatePath[];

/// Marks each candidate from `first` on whose handle `gone` is: its handle becomes null and its
/// path, where it has one yet, `gdGoneCandidatePath`. Answers whether there was one.
bool gdForgetGoneCandidate(std::vector<Gfh_GANTRO_fn*>& handles,
                           std::vector<char16_t const*>& paths, std::size_t first,
                           void const* gone) noexcept;

/// Removes the candidates from `first` on that `gdGoneCandidatePath` marks.
void gdDropGoneCandidates(std::vector<Gfh_GANTRO_fn*>& handles, std::vector<char16_t const*>& paths,
                          std::size_t first);

/// One run of a collection, made by its owner. It holds the candidates appended from `first` on:
/// when a hook deletes one, the run forgets it (its handle becomes null and its path
/// `gdGoneCandidatePath`) and is disturbed. A step that holds another handle across a hook disturbs
/// the run when that goes. Runs nest as their scopes on the thread: a host's code that a step calls
/// may run other collections, and a step may itself run inside a collection that is not its own.
class gdCollectionRun final : public HeldWatch {
public:
    gdCollectionRun(void const* owner, std::vector<Gfh_GANTRO_fn*>& handles,
                    std::vector<char16_t const*>& paths, std::size_t first, bool last) noexcept;
    ~gdCollectionRun();

    /// Whether something that the run held went.
    bool lost() const noexcept { return lost_; }
    void Disturb() noexcept { lost_ = true; }
    /// Whether the run is not repeated even when disturbed: it answers with what still lives.
    bool is_last() const noexcept { return last_; }

    /// The innermost run that `owner` made on this thread, or null when it runs none.
    static gdCollectionRun* Of(void const* owner) noexcept;

private:
    void Losing(void const* object) noexcept override;

    void const* owner_;
    std::vector<Gfh_GANTRO_fn*>& handles_;
    std::vector<char16_t const*>& paths_;
    std::size_t first_;
    bool last_;
    bool lost_ = false;
    gdCollectionRun* outer_;
};

/// Disturbs the run of `owner`, if it runs one, when the handle goes while the scope stands: for a
/// handle that a step holds across a hook before it appends it, which it must not append once
/// `lost`.
class gdHeldForRun final : public HeldWatch {
public:
    gdHeldForRun(void const* owner, Gfh_GANTRO_fn const* function) noexcept
        : function_(function), run_(gdCollectionRun::Of(owner)) {}

    bool lost() const noexcept { return lost_; }

private:
    void Losing(void const* object) noexcept override {
        if (object != function_) return;
        lost_ = true;
        if (run_) run_->Disturb();
    }

    void const* function_;
    gdCollectionRun* run_;
    bool lost_ = false;
};

/// Runs `collect`, which appends candidates, in runs of `owner` until one sees no path event and
/// loses nothing that it held; what a disturbed run appended is dropped. After
/// `kMaxRestartsAfterLoss` runs that lost a handle, the next one answers with what still lives.
/// Answers false when all of `max_attempts` runs saw the path change.
template <class Collect>
bool gdCollectOnSteadyPath(void const* owner, IGpathctx const& pathctx,
                           std::vector<Gfh_GANTRO_fn*>& handles,
                           std::vector<char16_t const*>& paths, Collect&& collect,
                           std::optional<unsigned> max_attempts = std::nullopt) {
    std::size_t const handle_count = handles.size();
    std::size_t const path_count = paths.size();
    unsigned losses = 0;
    for (unsigned attempt = 0; attempt != max_attempts;) {
        std::uint32_t const change_count = pathctx.get_change_count();
        gdCollectionRun run(owner, handles, paths, handle_count, losses == kMaxRestartsAfterLoss);
        collect();
        if (pathctx.get_change_count() != change_count) {
            ++attempt;
        } else if (run.lost() && !run.is_last()) {
            ++losses;
        } else {
            gdDropGoneCandidates(handles, paths, handle_count);
            return true;
        }
        handles.resize(handle_count);
        paths.resize(path_count);
    }
    return false;
}
