#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "g_dispatcher2/Gdispatcher.hpp"
#include "g_dispatcher2/Gfh_error.hpp"

/// Everything that the dispatcher knows about one name. Handles are borrowed from their modules.
struct FuncidxTuple {
    /// What the class system answered when it was asked for producers of this name.
    enum ProducerMarker : std::uint16_t { kNotAsked = 0, kHasProducers = 1, kNoProducers = 0xFFFF };

    FuncidxTuple(Gdispatcher* owner, char const* hfuncname, int index);

    /// Both clear the caches. A new handle takes the place of the first of its name and class that
    /// has a lower priority, which moves to the end.
    void AddPublic(Gfh_GANTRO_fn* function);
    void ErasePublic(Gfh_GANTRO_fn* function);
    void SetVolatile(bool value);
    void NotifyRebindOfCachedHandles();
    /// Resets both caches, the volatile flag and the producer marker.
    void ClearCaches();
    /// Drops every entry that holds the handle, which is going. The rest stays.
    void Forget(Gfh_GANTRO_fn const* function) noexcept;

    /// The dispatch cache's entry, or null.
    Gfh_GANTRO_fn* CachedHandle(GArgumentTypeIndexes const& key) const {
        // Most names are called with one combination of classes: its entry needs neither a hash
        // nor the division that picks a bucket.
        if (dispatch_cache.size() == 1) {
            auto const& [cached_key, function] = *dispatch_cache.begin();
            return cached_key == key ? function : nullptr;
        }
        auto const entry = dispatch_cache.find(key);
        return entry == dispatch_cache.end() ? nullptr : entry->second;
    }

    Gdispatcher* dispatcher;
    char const* name;
    std::u16string unicode_name;
    int funcidx;
    bool is_dotted;
    bool has_builtin = false;  // ever; the count says how many are left
    char16_t const* builtin_location = nullptr;
    int builtin_count = 0;
    std::unordered_map<GArgumentTypeIndexes, Gfh_GANTRO_fn*> dispatch_cache;
    Gfh_GANTRO_fn* singleton = nullptr;  // what the search path offers, which may be nothing
    bool singleton_valid = false;
    bool is_volatile = false;
    std::vector<Gfh_GANTRO_fn*> publics;
    ProducerMarker which_all_marker = kNotAsked;
    Gfh_error fh_error;
    std::vector<int> aliases;
    std::vector<int> method_types;
};

inline FuncidxTuple& RecordOf(Gdispatcher const& dispatcher, int funcidx) {
    return *dispatcher.funcidx_tuples[static_cast<std::size_t>(funcidx - 1)];
}
