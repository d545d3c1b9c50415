#include "g_dispatcher2/ustring_namehash.hpp"

#include <boost/container_hash/hash.hpp>
#include <string_view>

#include "platform/text/letter_case.hpp"

namespace dispatcher {

std::size_t ustring_namehash::uchar_str_hash::operator()(char16_t const* text) const {
    std::u16string_view const units(text);
    return boost::hash_range(units.begin(), units.end());
}

bool ustring_namehash::uchar_str_eq::operator()(char16_t const* a, char16_t const* b) const {
    return a == b || (a && b && tq::i18n::lcctype::strcmp(a, b) == 0);
}

ustring_namehash::~ustring_namehash() = default;

char16_t const* ustring_namehash::insert(char16_t const* text) {
    if (!text || pointers_.contains(text)) return text;
    if (auto const known = texts_.find(text); known != texts_.end()) return *known;

    std::u16string_view const units(text);
    char16_t* const copy =
        std::pmr::polymorphic_allocator<char16_t>(&copies_).allocate(units.size() + 1);
    copy[units.copy(copy, units.size())] = u'\0';
    auto const entry = texts_.insert(copy).first;
    try {
        pointers_.insert(copy);
    } catch (...) {
        texts_.erase(entry);
        throw;
    }
    return copy;
}

bool ustring_namehash::is_cached(char16_t const* text) const { return pointers_.contains(text); }

}  // namespace dispatcher
