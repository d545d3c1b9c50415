// Case mapping and comparison. The mapping is Unicode's simple one, so it keeps a text's length.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "platform/export.hpp"

namespace tq::i18n {

struct BVG_EXPORT LowerCase {
    std::u16string operator()(std::u16string_view text) const;
};
inline constexpr LowerCase to_lower;

enum CasePolicy { case_sensitive, case_insensitive };

namespace detail {

/// Answers the length of the mapped text, and writes it (unterminated) when `out` can hold it.
BVG_EXPORT std::size_t transform(std::u16string_view text, LowerCase mapping,
                                 std::span<char16_t> out);

/// Negative, zero or positive, as `a` sorts before, with or after `b`.
BVG_EXPORT int compare(std::u16string_view a, std::u16string_view b, CasePolicy policy);

}  // namespace detail

namespace lcctype {
BVG_EXPORT int strcmp(char16_t const* a, char16_t const* b);
}

}  // namespace tq::i18n
