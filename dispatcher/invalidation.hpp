// What the steps of an invalidation share.
#pragma once

#include <vector>

#include "g_dispatcher2/Gdispatcher.hpp"

/// Runs one step of an invalidation. After a failed event its error has nowhere to go, since the
/// first one is on its way out, and must not cost the steps that remain.
template <class Step>
void RunStep(Gdispatcher const& dispatcher, Step const& step) {
    try {
        step();
    } catch (...) {
        if (!dispatcher.finishing_failed_event) throw;
    }
}

/// Updates the caches of the names of a folder's code files. `location` may be null.
void ScanFiles(Gdispatcher& dispatcher, Gdispatcher::IPathEntry const& entry, char16_t const* hdir,
               char16_t const* location, bool test_timestamps);

/// Hands copies to the host's refresh hook, which may re-enter and queue more.
void SendRefresh(Gdispatcher const& dispatcher, std::vector<int> funcidxs,
                 std::vector<int> typeidxs);
