// Reading names and extensions that are not interned.
#pragma once

#include <string_view>

#include "dispatcher/lookup_errors.hpp"
#include "g_dispatcher2/Gdispatcher.hpp"
#include "g_dispatcher2/ustring_namehash.hpp"
#include "platform/text/letter_case.hpp"

/// Raises the invalid-name error for a name that is empty or begins with a null character, which
/// no name can be interned as.
inline void RefuseEmptyName(std::string_view name) {
    if (name.empty() || name.front() == '\0') RaiseInvalidFunctionName("");
}

/// The function index of a UTF-8 name, which gets one if it is new. An empty name raises.
inline int IndexOf(Gdispatcher& dispatcher, std::string_view name) {
    return dispatcher.set_hfuncname_to_funcidx(dispatcher.intern_name(name));
}

/// What follows the last dot, or the whole name.
inline std::string_view WithoutPackage(std::string_view name) {
    return name.substr(name.rfind('.') + 1);
}

inline bool EqualIgnoringCase(std::u16string_view a, std::u16string_view b) {
    return tq::i18n::detail::compare(a, b, tq::i18n::case_insensitive) == 0;
}

/// `extension` has its dot.
inline bool IsRegisteredExtension(Gdispatcher const& dispatcher, char16_t const* extension,
                                  bool ignore_case) {
    return dispatcher.get_iExtension(dispatcher.unicode_names->insert(extension), ignore_case) >= 0;
}
