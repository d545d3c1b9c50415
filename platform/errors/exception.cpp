#include "platform/errors/exception.hpp"

#include "platform/errors/catalog.hpp"
#include "platform/text/convert.hpp"

namespace velmar::core::except {

IUserException::IUserException(std::string id, std::u16string message)
    : id_(std::move(id)),
      message_(std::move(message)),
      utf8_message_(tq::i18n::ustring_to_utf8(message_)) {}

IMsgIDException::IMsgIDException(nomra_core::MsgID const& message, std::string id)
    : IUserException(std::move(id), tq::i18n::MessageCatalog::get_message(message)),
      message_id_(message) {}

}  // namespace velmar::core::except
