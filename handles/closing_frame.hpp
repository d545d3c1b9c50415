// What a closing call frame and the module of its function tell each other.
#pragma once

class Glm_GANTRO_fn;

/// Stands in the dispatcher while a frame lowers its function's use counts. A module that would
/// delete itself then waits instead, and says so here, since the frame is still on the host's
/// stack: a host that asks which function runs while the module goes would be answered a deleted
/// one.
struct ClosingFrame {
    Glm_GANTRO_fn* module;  ///< of the frame's function; null when it has none
    bool module_waits = false;
};
