#include "platform/bundles/any.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <stdexcept>
#include <utility>

namespace cppmicroservices {
namespace {

std::string KindName(Any::Value const& value) {
    constexpr std::array kNames = {"no value", "a boolean", "a number", "a number",
                                   "a text",   "an array",  "an object"};
    static_assert(kNames.size() == std::variant_size_v<Any::Value>);
    return kNames[value.index()];
}

// With an exponent, a reader of leading digits would take 1e+20 for 1.
std::string DecimalText(double number) {
    constexpr std::size_t kLongestDouble = 328;  // a sign, "0." and 324 digits, for the smallest
    std::array<char, kLongestDouble> text;
    auto const end = std::to_chars(text.begin(), text.end(), number, std::chars_format::fixed).ptr;
    return {text.begin(), end};
}

std::string TextOf(Any const& element) { return element.ToStringNoExcept(); }

std::string TextOf(any_map::Member const& member) {
    return member.key + ':' + TextOf(member.value);
}

template <class Container>
std::string ListText(char open, Container const& items, char close) {
    std::string text(1, open);
    char const* separator = "";
    for (auto const& item : items) text += std::exchange(separator, ",") + TextOf(item);
    return text + close;
}

}  // namespace

Any const* any_map::find(std::string_view key) const {
    auto const found = std::find_if(members.rbegin(), members.rend(),
                                    [&](Member const& member) { return member.key == key; });
    return found == members.rend() ? nullptr : &found->value;
}

Any const& any_map::at(std::string_view key) const {
    if (Any const* value = find(key)) return *value;
    throw std::out_of_range("the object has no key " + std::string(key));
}

std::string Any::ToStringNoExcept() const {
    if (auto const* text = std::get_if<std::string>(&value)) return *text;
    if (auto const* truth = std::get_if<bool>(&value)) return *truth ? "true" : "false";
    if (auto const* integer = std::get_if<std::int64_t>(&value)) return std::to_string(*integer);
    if (auto const* real = std::get_if<double>(&value)) return DecimalText(*real);
    if (auto const* array = std::get_if<std::vector<Any>>(&value))
        return ListText('[', *array, ']');
    if (auto const* object = std::get_if<AnyMap>(&value))
        return ListText('{', object->members, '}');
    return {};
}

BadAnyCastException::BadAnyCastException(Any::Value const& held, Any::Value const& wanted)
    : text_("expected " + KindName(wanted) + " but found " + KindName(held)) {}

}  // namespace cppmicroservices
