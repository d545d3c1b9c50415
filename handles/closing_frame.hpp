// What an opening or closing call frame and the module of its function tell each other.
#pragma once

class Glm_GANTRO_fn;

/// Stands in the dispatcher while a frame opens, and while it lowers its function's use counts.
/// Frames open and close inside one another, so each record names the one that it hides.
///
/// While a frame closes, a module that would delete itself waits instead, and says so here, since
/// the frame is still on the host's stack: a host that asks which function runs while the module
/// goes would be answered a deleted one.
///
/// While a frame opens, the host's hooks run with the call counted already, so a module that they
/// clear or delete waits for the frame, and says so here too. Should the host then refuse the call,
/// the module does what it waited for as the frame closes; a module that waited for nothing is
/// left as the call found it, since a call that never ran is no reason to unload.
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
