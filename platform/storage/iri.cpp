#include "platform/storage/iri.hpp"

#include <algorithm>
#include <unicode/utf16.h>
#include <utility>

#include "platform/storage/disk_internal.hpp"
#include "platform/text/convert.hpp"
#include "platform/text/letter_case.hpp"

namespace velmar::storage::vfs {
namespace {

constexpr std::u16string_view kSchemeEnd = u"://";

bool isLetter(char16_t unit) {
    return (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z');
}

bool isSchemeUnit(char16_t unit) {
    return isLetter(unit) || (unit >= u'0' && unit <= u'9') || unit == u'+' || unit == u'-' ||
           unit == u'.';
}

[[noreturn]] void refuse(std::u16string_view text) {
    throw InvalidIRIException("not an absolute location: " + tq::i18n::ustring_to_utf8(text));
}

/// On its way to the disk, a text with a zero unit or a lone surrogate would name another file.
void requireWellFormed(std::u16string_view text) {
    for (std::size_t next = 0; next < text.size();) {
        UChar32 character;
        U16_NEXT(text, next, text.size(), character);
        if (character == 0 || U_IS_SURROGATE(character)) refuse(text);
    }
}

void appendComponent(std::u16string& location, std::u16string_view name) {
    if (location.back() != u'/') location += u'/';
    location += name;
}

void appendPath(std::u16string& location, std::u16string_view path) {
    for (std::u16string_view const name : splitComponents(path)) appendComponent(location, name);
}

/// Never removes the separator at `path_start`, which is the root.
void removeLastComponent(std::u16string& location, std::size_t path_start) {
    location.resize(std::max(location.rfind(u'/'), path_start + 1));
}

}  // namespace

std::vector<std::u16string_view> splitComponents(std::u16string_view path) {
    std::vector<std::u16string_view> names;
    for (std::size_t start = 0; start < path.size();) {
        std::size_t const end = std::min(path.find(u'/', start), path.size());
        if (end > start) names.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

bool hasIRIPrefix(std::u16string_view text) {
    if (text.empty() || !isLetter(text.front())) return false;
    auto const end = std::find_if_not(text.begin(), text.end(), isSchemeUnit);
    return std::u16string_view(end, text.end()).starts_with(kSchemeEnd);
}

AbsoluteIRI::AbsoluteIRI(std::u16string_view text) {
    if (!hasIRIPrefix(text)) refuse(text);
    requireWellFormed(text);
    std::size_t const authority_start = text.find(kSchemeEnd) + kSchemeEnd.size();
    if (authority_start == text.size()) refuse(text);

    path_start_ = std::min(text.find(u'/', authority_start), text.size());
    text_ = tq::i18n::to_lower(text.substr(0, authority_start));
    text_.reserve(text.size() + 1);
    text_ += text.substr(authority_start, path_start_ - authority_start);
    text_ += u'/';
    appendPath(text_, text.substr(path_start_));
}

AbsoluteIRI::AbsoluteIRI(AbsoluteIRI const& parent, std::u16string_view relative)
    : AbsoluteIRI(parent) {
    requireWellFormed(relative);
    appendPath(text_, relative);
}

std::u16string AbsoluteIRI::getName() const { return text_.substr(text_.rfind(u'/') + 1); }

AbsoluteIRI AbsoluteIRI::getParent() const {
    AbsoluteIRI parent = *this;
    removeLastComponent(parent.text_, path_start_);
    return parent;
}

bool AbsoluteIRI::isAncestorOf(AbsoluteIRI const& other) const {
    return other.text_.starts_with(text_) &&
           (other.text_.size() == text_.size() || text_.back() == u'/' ||
            other.text_[text_.size()] == u'/');
}

CanonicalAbsoluteIRI::CanonicalAbsoluteIRI(AbsoluteIRI location)
    : AbsoluteIRI(std::move(location)) {
    if (getPath().find(u"/.") == std::u16string_view::npos) return;
    std::u16string const path(getPath());
    text_.resize(path_start_ + 1);
    for (std::u16string_view const name : splitComponents(path)) {
        if (name == u"..") {
            removeLastComponent(text_, path_start_);
        } else if (name != u".") {
            appendComponent(text_, name);
        }
    }
}

CanonicalAbsoluteIRI::CanonicalAbsoluteIRI(AbsoluteIRI const& folder, std::u16string_view name)
    : CanonicalAbsoluteIRI(AbsoluteIRI(folder, name)) {}

CanonicalAbsoluteIRI CanonicalAbsoluteIRI::getParent() const {
    return CanonicalAbsoluteIRI(AbsoluteIRI::getParent());
}

}  // namespace velmar::storage::vfs

namespace Brennvik::PathManagement {

namespace vfs = velmar::storage::vfs;

vfs::AbsoluteIRI GetIRIFromString(std::u16string_view text) {
    if (!text.starts_with(u'/')) return vfs::AbsoluteIRI(text);
    static vfs::AbsoluteIRI const root(vfs::kLocalRoot);
    return vfs::AbsoluteIRI(root, text);
}

std::u16string GetStringFromIRI(vfs::AbsoluteIRI const& location) {
    return vfs::isLocal(location) ? std::u16string(location.getPath()) : location.toString();
}

}  // namespace Brennvik::PathManagement
