// What a closing call frame and the module of its function tell each other.
#pragma once

class Glm_GANTRO_fn;

/// Stands in the dispatcher while a frame lowers its function's use counts and leaves the host's
/// stack, when a clear of the module waits for them. Frames close inside one another, so each
/// record names the one that it hides.
///
/// A module that would delete itself waits instead, and says so here, since the frame is still on
/// the host's stack: a host that asks which function runs while the module goes would be answered
/// a deleted one. For a call that the host refused, which never ran, a clear that waited from
/// before goes on waiting, as the call found it.
struct ClosingFrame {
    Glm_GANTRO_fn* module;  ///< of the frame's function; null when it has none
    bool module_waits = false;
    /// The call never ran and the module waited for nothing: only its count is taken back.
    bool uncount_only = false;
    ClosingFrame* outer = nullptr;
};

/// The innermost record of `module` from `innermost` outwards, or null.
inline ClosingFrame* FrameOf(ClosingFrame* innermost, Glm_GANTRO_fn const* module) {
    while (innermost && innermost->module != module) innermost = innermost->outer;
    return innermost;
}
