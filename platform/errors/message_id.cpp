#include "platform/errors/message_id.hpp"

#include <utility>

namespace nomra_core {

MsgID::MsgID(std::string component, std::string mnemonic, std::vector<MessageArgument> arguments)
    : component_(std::move(component)),
      mnemonic_(std::move(mnemonic)),
      arguments_(std::move(arguments)) {}

std::string MsgID::id() const { return component_ + ':' + mnemonic_; }

MsgID const& GenericMsgIDHolder::get() const {
    if (!message_) throw Empty("The holder has no message");
    return *message_;
}

}  // namespace nomra_core
