#pragma once

#include <string_view>

namespace tq::i18n {

/// The English pattern of the message with this identifier, or null.
char const* find_message_pattern(std::string_view id);

}  // namespace tq::i18n
