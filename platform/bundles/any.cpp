#include "platform/bundles/any.hpp"

#include <array>
#include <charconv>
#include <cstdint>
#include <vector>

namespace cppmicroservices {
namespace {

char const* KindName(std::type_info const& type) {
    std::pair<std::type_info const&, char const*> const kinds[] = {
        {typeid(bool), "a boolean"},
        {typeid(std::int64_t), "a number"},
        {typeid(double), "a number"},
        {typeid(std::string), "a text"},
        {typeid(std::vector<Any>), "an array"},
        {typeid(AnyMap), "an object"},
    };
    for (auto const& [kind, name] : kinds) {
        if (kind == type) return name;
    }
    return "no value";
}

// With an exponent, a reader of leading digits would take 1e+20 for 1.
std::string DecimalText(double number) {
    constexpr std::size_t kLongestDouble = 328;  // a sign, "0." and 324 digits, for the smallest
    std::array<char, kLongestDouble> text;
    auto const end = std::to_chars(text.begin(), text.end(), number, std::chars_format::fixed).ptr;
    return {text.begin(), end};
}

std::string TextOf(Any const& element) { return element.ToStringNoExcept(); }

std::string TextOf(any_map::value_type const& member) {
    return member.first + ':' + TextOf(member.second);
}

template <class Container>
std::string ListText(char open, Container const& items, char close) {
    std::string text(1, open);
    char const* separator = "";
    for (auto const& item : items) text += std::exchange(separator, ",") + TextOf(item);
    return text + close;
}

}  // namespace

std::string Any::ToStringNoExcept() const {
    if (auto const* text = get_if<std::string>()) return *text;
    if (auto const* truth = get_if<bool>()) return *truth ? "true" : "false";
    if (auto const* integer = get_if<std::int64_t>()) return std::to_string(*integer);
    if (auto const* real = get_if<double>()) return DecimalText(*real);
    if (auto const* array = get_if<std::vector<Any>>()) return ListText('[', *array, ']');
    if (auto const* object = get_if<AnyMap>()) return ListText('{', *object, '}');
    return {};
}

BadAnyCastException::BadAnyCastException(std::type_info const& held, std::type_info const& wanted)
    : text_(std::string("expected ") + KindName(wanted) + " but found " + KindName(held)) {}

}  // namespace cppmicroservices
