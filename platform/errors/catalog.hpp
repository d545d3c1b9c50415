#pragma once

#include <string>

#include "platform/errors/message_id.hpp"

namespace tq::i18n {

class BVG_EXPORT BvLocale {
public:
    static BvLocale const& global();
    char const* name() const { return name_; }

private:
    char const* name_ = "en_US";
};

class BVG_EXPORT MessageCatalog {
public:
    /// The message's text with its arguments filled in. A message that the catalogue lacks gives
    /// its identifier followed by its arguments.
    static std::u16string get_message(nomra_core::MsgID const& message,
                                      BvLocale const& locale = BvLocale::global());
};

}  // namespace tq::i18n
