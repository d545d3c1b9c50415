// Interning of narrow names: equal texts get one address, which lives as long as the context.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "platform/export.hpp"

/// A table of interned names, usable as constructed. One thread at a time.
struct BVG_EXPORT _namehash_context {
    _namehash_context();
    ~_namehash_context();

    struct Table;
    std::unique_ptr<Table> table;
};

/// Makes room for `slots` names.
BVG_EXPORT void kt_initialize_namehash(_namehash_context* context, std::size_t slots);
/// Frees every name of the context.
BVG_EXPORT void kt_clear_namehash(_namehash_context* context);
/// The interned, zero-terminated copy of `name`, which ends at its first zero byte if it has one.
BVG_EXPORT char const* kt_namehash_add(_namehash_context* context, std::string_view name);
/// A hash of UTF-8 text that is equal for all texts with the same tq::i18n::to_lower form.
BVG_EXPORT std::size_t kt_hash_stringi(std::string_view name);
