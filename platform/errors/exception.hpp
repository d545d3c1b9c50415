// The exceptions of the host. Those that a user may see carry an identifier and a UTF-16 text.
#pragma once

#include <boost/exception/exception.hpp>
#include <exception>
#include <new>
#include <string>
#include <utility>

#include "platform/errors/message_id.hpp"
#include "platform/text/convert.hpp"

namespace velmar::core::except {

using bad_alloc = std::bad_alloc;

/// Copying and rethrowing come first in its table, before the destructor.
class BVG_EXPORT IException {
public:
    /// A copy on the heap, which the caller owns.
    virtual IException* clone() const = 0;
    /// Throws a copy of the most derived type.
    [[noreturn]] virtual void rethrow() const = 0;
    virtual ~IException() = default;
};

/// An error that passes between parts of the system and is never shown.
class BVG_EXPORT IInternalException : public IException {};

/// An error for the user. Boost's error information can be attached to it.
class BVG_EXPORT IUserException : public IException, public boost::exception {
public:
    std::string const& GetID() const { return id_; }
    std::u16string const& GetMessage() const { return message_; }

protected:
    IUserException(std::string id, std::u16string message);
    char const* utf8_message() const noexcept { return utf8_message_.c_str(); }

private:
    std::string id_;
    std::u16string message_;
    std::string utf8_message_;
};

/// A user error whose text comes from the catalogue.
class BVG_EXPORT IMsgIDException : public IUserException {
public:
    nomra_core::MsgID const& GetMsgID() const { return message_id_; }

protected:
    IMsgIDException(nomra_core::MsgID const& message, std::string id);

private:
    nomra_core::MsgID message_id_;
};

/// The throwable form of the message class `Message`.
template <class Message, class Base = std::exception, class = void>
class BVG_EXPORT Exception : public Base, public IMsgIDException {
public:
    explicit Exception(Message const& message) : IMsgIDException(message, message.id()) {}
    /// The message's text under another identifier.
    Exception(Message const& message, std::string id) : IMsgIDException(message, std::move(id)) {}

    Exception* clone() const override { return new Exception(*this); }
    [[noreturn]] void rethrow() const override { throw Exception(*this); }
    char const* what() const noexcept override { return utf8_message(); }
};

/// The base of internal errors; a derived class supplies `clone` and `rethrow`. Its table holds
/// those two, the destructor, `what` and the text conversions, in that order.
template <class Base>
class BVG_EXPORT Exception<IInternalException, Base, void> : public IInternalException,
                                                             public Base {
public:
    char const* what() const noexcept override { return Base::what(); }
    /// UTF-8 to UTF-16 and back, with U+FFFD in place of what is ill-formed.
    virtual std::u16string convert_str(std::string const& text) const {
        return tq::i18n::utf8_to_ustring(text);
    }
    virtual std::string convert_str(std::u16string const& text) const {
        return tq::i18n::ustring_to_utf8(text);
    }
    /// The error's text in UTF-16.
    virtual std::u16string ToUstringImpl() const { return convert_str(std::string(what())); }
};

/// A user error with a text of its own, for errors that the catalogue does not hold.
class BVG_EXPORT UserError : public std::exception, public IUserException {
public:
    UserError(std::string id, std::u16string message)
        : IUserException(std::move(id), std::move(message)) {}

    UserError* clone() const override { return new UserError(*this); }
    [[noreturn]] void rethrow() const override { throw UserError(*this); }
    char const* what() const noexcept override { return utf8_message(); }
};

}  // namespace velmar::core::except

namespace gnutil::except {

/// Mixed into an error that already names the function it arose in, so that no caller adds a name.
class BVG_EXPORT INamedFuncException {
public:
    virtual ~INamedFuncException() = default;
};

}  // namespace gnutil::except
