// The values of a bundle's manifest.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <typeinfo>
#include <variant>
#include <vector>

#include "platform/export.hpp"

namespace cppmicroservices {

class Any;

/// The members of an object, in the manifest's order; of two with one key the later counts. A
/// manifest has thousands of small objects, so each is one block and is searched linearly.
class BVG_EXPORT any_map {
public:
    struct Member;

    /// Null when there is no such key.
    Any const* find(std::string_view key) const;
    /// Raises std::out_of_range when there is no such key.
    Any const& at(std::string_view key) const;

    std::vector<Member> members;
};

class BVG_EXPORT AnyMap : public any_map {};

/// Nothing, or a value of one of the kinds that JSON has.
class BVG_EXPORT Any {
public:
    using Value = std::variant<std::monostate, bool, std::int64_t, double, std::string,
                               std::vector<Any>, AnyMap>;

    bool Empty() const { return std::holds_alternative<std::monostate>(value); }

    /// A text is itself, a number is in decimal without an exponent, and nothing is the empty text.
    /// An array is "[a,b]" and an object "{key:value}".
    std::string ToStringNoExcept() const;

    Value value;
};

struct any_map::Member {
    std::string key;
    Any value;
};

class BVG_EXPORT BadAnyCastException : public std::bad_cast {
public:
    BadAnyCastException(Any::Value const& held, Any::Value const& wanted);
    char const* what() const noexcept override { return text_.c_str(); }

private:
    std::string text_;
};

/// The value in place. Raises BadAnyCastException when it is of another kind.
template <class T>
T const& ref_any_cast(Any const& any) {
    if (T const* held = std::get_if<T>(&any.value)) return *held;
    throw BadAnyCastException(any.value, T());
}

}  // namespace cppmicroservices
