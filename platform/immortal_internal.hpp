#pragma once

/// The process's one `State`, made on first use and never destroyed: it serves static constructors
/// and destructors in any order, and threads that outlive `main`.
template <class State>
State& immortal() {
    static State* const state = new State();
    return *state;
}
