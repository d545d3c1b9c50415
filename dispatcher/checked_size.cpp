/*
 * Narrows a size to `int`, and throws for one above the largest `int` instead of letting it wrap.
 */
#include <limits>

#include "dispatcher/lookup_errors.hpp"
#include "g_dispatcher2/messages.hpp"

int CheckedSizeToInt(std::size_t const& size) {
    using GANTRO::legacy_two_part::p64bitsize;
    if (size > std::size_t{std::numeric_limits<int>::max()}) {
        throw velmar::core::except::Exception<p64bitsize>(p64bitsize());
    }
    return static_cast<int>(size);
}
