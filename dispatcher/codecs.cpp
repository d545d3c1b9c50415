/*
 * Converts text between UTF-16 and narrow character sets with converters that each thread keeps
 * for itself. A request goes to the cache of its direction, which makes the thread's table and
 * then the converter on first need, and hands out the same one afterwards. As no converter is
 * shared between threads, no lock is taken.
 */
#include "dispatcher/codecs.hpp"

#include <boost/thread/tss.hpp>
#include <memory>
#include <unordered_map>

#include "platform/settings/switches.hpp"

namespace {

constexpr char kUtf8[] = "UTF-8";

/// Each thread's converters of one direction, by character set. Unlike a thread_local, it still
/// serves the main thread while a host's static objects are being destroyed.
template <class Converter>
class ConverterCache {
public:
    Converter& get(std::string const& charset) {
        if (!converters_.get()) converters_.reset(new Converters);
        auto& converter = (*converters_)[charset];
        // A new character set starts as a null pointer in the map. If making its converter throws,
        // the null stays and the next request tries again.
        if (!converter) converter = std::make_unique<Converter>(charset, true);
        // The converter lives on the heap, so the reference holds even when the map grows.
        return *converter;
    }

private:
    using Converters = std::unordered_map<std::string, std::unique_ptr<Converter>>;
    boost::thread_specific_ptr<Converters> converters_;
};

ConverterCache<tq::i18n::codecvt_ustring_to_string> narrowing_converters;
ConverterCache<tq::i18n::codecvt_string_to_ustring> widening_converters;

}  // namespace

tq::i18n::codecvt_ustring_to_string& GetThreadCodecvtUstringToString(std::string const& charset) {
    return narrowing_converters.get(charset);
}

tq::i18n::codecvt_string_to_ustring& GetThreadCodecvtStringToUstring(std::string const& charset) {
    return widening_converters.get(charset);
}

std::string gdUtf16ToUtf8(std::u16string_view text) {
    return GetThreadCodecvtUstringToString(kUtf8).convert(text);
}

std::u16string gdUtf8ToUtf16(std::string_view text) {
    return GetThreadCodecvtStringToUstring(kUtf8).convert(text);
}

std::string gdUtf16ToDefault(std::u16string_view text) {
    return GetThreadCodecvtUstringToString(qkGetDefaultCharacterSet()).convert(text);
}
