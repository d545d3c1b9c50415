// The values of a bundle's manifest.
#pragma once

#include <any>
#include <map>
#include <string>
#include <typeinfo>
#include <utility>

#include "platform/export.hpp"

namespace cppmicroservices {

/// Nothing, or a bool, std::int64_t, double, std::string, std::vector<Any> or AnyMap.
class BVG_EXPORT Any {
public:
    Any() = default;
    template <class T>
    explicit Any(T value) : value_(std::move(value)) {}

    bool Empty() const { return !value_.has_value(); }
    /// Null when the value is of another kind.
    template <class T>
    T const* get_if() const {
        return std::any_cast<T>(&value_);
    }
    std::type_info const& Type() const { return value_.type(); }

    /// A text is itself, a number is in decimal without an exponent, and nothing is the empty text.
    /// An array is "[a,b]" and an object "{key:value}".
    std::string ToStringNoExcept() const;

private:
    std::any value_;
};

using any_map = std::map<std::string, Any>;

class BVG_EXPORT AnyMap : public any_map {};

class BVG_EXPORT BadAnyCastException : public std::bad_cast {
public:
    BadAnyCastException(std::type_info const& held, std::type_info const& wanted);
    char const* what() const noexcept override { return text_.c_str(); }

private:
    std::string text_;
};

/// The value in place. Raises BadAnyCastException when it is of another kind.
template <class T>
T const& ref_any_cast(Any const& value) {
    if (T const* held = value.get_if<T>()) return *held;
    throw BadAnyCastException(value.Type(), typeid(T));
}

}  // namespace cppmicroservices
