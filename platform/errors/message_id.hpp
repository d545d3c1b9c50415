// A message is an identifier with arguments; its text comes from the catalogue.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/export.hpp"

namespace nomra_core {

/// A number, UTF-8 text or UTF-16 text, owned. A null pointer is the empty text.
struct MessageArgument {
    MessageArgument(std::int64_t number) : value(number) {}
    MessageArgument(std::string text) : value(std::move(text)) {}
    MessageArgument(std::u16string text) : value(std::move(text)) {}
    MessageArgument(std::u16string_view text) : value(std::u16string(text)) {}
    MessageArgument(char const* text) : value(std::string(text ? text : "")) {}
    MessageArgument(char16_t const* text) : value(std::u16string(text ? text : u"")) {}

    bool operator==(MessageArgument const&) const = default;

    std::variant<std::int64_t, std::string, std::u16string> value;
};

class BVG_EXPORT MsgID {
public:
    MsgID(std::string component, std::string mnemonic, std::vector<MessageArgument> arguments = {});

    /// The component, ":" and the mnemonic.
    std::string id() const;
    std::vector<MessageArgument> const& arguments() const { return arguments_; }

private:
    std::string component_;
    std::string mnemonic_;
    std::vector<MessageArgument> arguments_;
};

/// Holds a message of any class, or none.
class BVG_EXPORT GenericMsgIDHolder {
public:
    class BVG_EXPORT Empty : public std::logic_error {
    public:
        using std::logic_error::logic_error;
    };

    GenericMsgIDHolder() = default;
    GenericMsgIDHolder(MsgID message) : message_(std::move(message)) {}

    /// Raises Empty when nothing is held.
    MsgID const& get() const;

private:
    std::optional<MsgID> message_;
};

}  // namespace nomra_core

namespace velmar::core::except {

/// Warnings that an operation collected for its caller to issue.
using Notification = std::vector<nomra_core::GenericMsgIDHolder>;

}  // namespace velmar::core::except
