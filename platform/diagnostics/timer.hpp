#pragma once

#include "platform/export.hpp"

/// Starts the calling thread's timer.
BVG_EXPORT void ktTicImpl();
/// Writes `label` and the time since ktTicImpl to the logger "timing" at level 1.
BVG_EXPORT void ktTocImpl(char const* label);
