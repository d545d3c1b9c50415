#include "platform/console/console.hpp"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <unicode/utf16.h>

#include "platform/context/context.hpp"
#include "platform/text/convert.hpp"

namespace {

struct Console {
    std::ostream* destination = nullptr;
};
using ConsoleSlot = velmar::jvr::ServiceSlot<Console>;

std::ostream& destination() {
    Console const* console = ConsoleSlot::find();
    return console && console->destination ? *console->destination : std::cout;
}

/// Passes text on at once, except for the first half of a surrogate pair.
class Utf8Forwarder : public std::basic_streambuf<char16_t> {
protected:
    std::streamsize xsputn(char16_t const* text, std::streamsize count) override {
        pending_.append(text, static_cast<std::size_t>(count));
        std::size_t const held_back = !pending_.empty() && U16_IS_LEAD(pending_.back()) ? 1 : 0;
        std::size_t const complete = pending_.size() - held_back;
        destination() << tq::i18n::ustring_to_utf8({pending_.data(), complete});
        pending_.erase(0, complete);
        return count;
    }

    int_type overflow(int_type unit) override {
        if (!traits_type::eq_int_type(unit, traits_type::eof())) {
            char16_t const text = traits_type::to_char_type(unit);
            xsputn(&text, 1);
        }
        return traits_type::not_eof(unit);
    }

    int sync() override {
        destination().flush();
        return 0;
    }

private:
    std::u16string pending_;
};

}  // namespace

namespace services::io {

std::basic_ostream<char16_t>& uout() {
    thread_local Utf8Forwarder forwarder;
    thread_local std::basic_ostream<char16_t> stream(&forwarder);
    return stream;
}

std::basic_ostream<char16_t>& uendl(std::basic_ostream<char16_t>& stream) {
    return stream.put(u'\n').flush();
}

void SetConsole(std::ostream* destination) { ConsoleSlot::get().destination = destination; }

}  // namespace services::io

void ktPrintf(char const* format, ...) {
    char* text = nullptr;
    std::va_list arguments;
    va_start(arguments, format);
    int const length = vasprintf(&text, format, arguments);
    va_end(arguments);
    if (length < 0) throw std::bad_alloc();

    std::unique_ptr<char, void (*)(void*)> const owner(text, std::free);
    destination().write(text, length);
}
