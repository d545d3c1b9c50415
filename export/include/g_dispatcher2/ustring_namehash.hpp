#pragma once

#include <cstddef>
#include <memory_resource>
#include <string>
#include <unordered_set>

#include "platform/export.hpp"

namespace dispatcher {

/// Interns UTF-16 texts: equal texts get one address, valid until the table is destroyed. The path
/// context owns a dispatcher's table. One thread at a time; a failed insert changes nothing.
class BVG_EXPORT ustring_namehash {
public:
    struct uchar_str_hash {
        std::size_t operator()(char16_t const* text) const;
    };
    struct uchar_str_eq {
        bool operator()(char16_t const* a, char16_t const* b) const;
    };

    ustring_namehash() = default;
    ustring_namehash(ustring_namehash const&) = delete;
    ustring_namehash& operator=(ustring_namehash const&) = delete;
    ~ustring_namehash();

    /// The interned copy; null for null.
    char16_t const* insert(char16_t const* text);
    char16_t const* insert(std::u16string const& text) { return insert(text.c_str()); }
    /// Whether `text` is itself one of the interned copies.
    bool is_cached(char16_t const* text) const;

private:
    std::pmr::monotonic_buffer_resource copies_;
    std::pmr::unsynchronized_pool_resource nodes_;  // close together, a probe misses the cache less
    std::pmr::unordered_set<char16_t const*> pointers_{&nodes_};
    std::pmr::unordered_set<char16_t const*, uchar_str_hash, uchar_str_eq> texts_{&nodes_};
};

}  // namespace dispatcher
