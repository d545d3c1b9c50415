// Questions about a name alone.
#include <string_view>

#include "dispatcher/current_dispatcher.hpp"
#include "dispatcher/lookup_errors.hpp"
#include "dispatcher/names.hpp"
#include "g_dispatcher2/Gdispatcher.hpp"
#include "g_dispatcher2/function_api.hpp"
#include "platform/arrays/classes.hpp"
#include "search/user_text.hpp"

namespace {

/// Whether the name is a path or names a local function, rather than being an operator's symbol.
bool HasFileSyntax(std::string_view name) {
    // These operators contain a character that would otherwise mark a path or a local function;
    // "a/b" and "f>g" do count as file syntax.
    if (name == "/" || name == "./" || name == ">" || name == ">=") return false;
    return name.find_first_of("/>") != name.npos;
}

bool AllPartsAreValid(std::string_view name) {
    for (;;) {
        std::string_view const part = name.substr(0, name.find('.'));
        // The part is not terminated at its dot, so its length goes along. "a.b" is checked as "a"
        // and then "b", and a closing dot leaves an empty last part to check.
        if (!gxIsValidGanNamePart(part.data(), CheckedSizeToInt(part.size()))) return false;
        if (part.size() == name.size()) return true;
        name.remove_prefix(part.size() + 1);
    }
}

bool IsBuiltin(Gdispatcher& dispatcher, char const* name) {
    return dispatcher.is_builtin_funcidx(IndexOf(dispatcher, name));
}

int ClassIndexOf(Gdispatcher& dispatcher, char const* name) {
    // Finding a constructor is what makes its class known.
    qa_gdAcquireGantroFunction_helper(&dispatcher, name);
    return dispatcher.object_system->GetTypeIndex(name);
}

}  // namespace

bool gdIsIntFcn(char const* name) {
    if (!name || HasFileSyntax(name)) return false;
    // A null name has been answered with false by now, but an empty one is refused with an error.
    RefuseEmptyName(name);
    return gdAskCurrentDispatcher(IsBuiltin, name);
}

bool gdIsIntFcn(std::u16string const& name) try {
    auto const ascii = gdToAsciiName(name);
    return ascii && gdIsIntFcn(ascii->c_str());
} catch (...) {
    // The refusal of an empty name ends here as well, so this form answers false for it.
    return false;
}

bool gdIsValidFuncName(char const* name) {
    // The second test admits builtins whose names are no valid identifiers, such as operators.
    return name && (AllPartsAreValid(name) || gdIsIntFcn(name));
}

bool Brennvik::Dispatcher::IsValidFunctionName(std::u16string const& name) {
    auto const ascii = gdToAsciiName(name);
    // The empty name is ruled out first, as gdIsValidFuncName could pass it on to gdIsIntFcn,
    // which refuses it with an error.
    return !name.empty() && ascii && gdIsValidFuncName(ascii->c_str());
}

int gdGetObjTagIndex(char const* name) {
    if (!name) return 0;
    RefuseEmptyName(name);
    return gdAskCurrentDispatcher(ClassIndexOf, name);
}
