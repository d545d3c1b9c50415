/*
 * Turns a bundle's manifest into registrations with the dispatcher and its module. readBundleInfo
 * reads the module's name and component, then walks the bvbuiltins section: the start-up
 * function's name first, then extensions, functions, classes and packages, each array passed
 * through applyToPropertyArray to its own store function. Key lookups go through readProperty,
 * which rewrites the bundle library's errors as BuiltinDataParsingError; readBundleInfo catches
 * that type alone and stops the process. Registration happens while reading, with no rollback, so
 * that stop is what keeps a half-registered library from being used.
 */
#include "builtin/jsonreader.hpp"

#include <cstdlib>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "builtin/Gfh_builtin.hpp"
#include "builtin/Glm_builtin.hpp"
#include "builtin/diagnostics.hpp"
#include "builtin/platform_tag.hpp"
#include "dispatcher/names.hpp"
#include "g_dispatcher2/Gdispatcher.hpp"
#include "platform/settings/switches.hpp"
#include "platform/text/convert.hpp"

namespace builtin_cppmicroservices_util {
namespace {

using cppmicroservices::Any;
using cppmicroservices::AnyMap;
using cppmicroservices::BadAnyCastException;
using cppmicroservices::ref_any_cast;
using Entries = std::vector<Any>;
using StoreFunction = std::function<void(Entries const&, Gdispatcher*, Glm_builtin*)>;

velmar::core::log::Logger const logger(kBuiltinLoggerName);

// Derives from std::logic_error directly, not from out_of_range or invalid_argument, so the
// handlers in readProperty let it pass. An error raised deep inside nested arrays therefore keeps
// its own message up to readBundleInfo.
class BuiltinDataParsingError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// ---- Values

/// How a reader words a key that is missing, and one whose value is of the wrong kind.
struct Wording {
    using Text = std::string (*)(std::string const& key, std::string const& reason);
    Text missing;
    Text wrong_kind;
};

constexpr Wording kValueWording = {
    [](auto const& key, auto const&) { return "Required property " + key + " not found"; },
    [](auto const& key, auto const& reason) {
        return "Internal datastructure error for property " + key + ". Reason:" + reason;
    }};

constexpr Wording kArrayWording = {[](auto const& key, auto const& reason) {
                                       return "No such property " + key + ". Reason: " + reason;
                                   },
                                   [](auto const& key, auto const& reason) {
                                       return "Internal datastructure error for property" + key +
                                              ". Reason: " + reason;
                                   }};

constexpr Wording kSectionWording = {
    [](auto const& key, auto const&) { return "Required property: " + key + " not found"; },
    kValueWording.wrong_kind};

/// Runs `read`, and turns the bundle library's errors into parsing errors about `key`.
template <class Read>
auto readProperty(std::string const& key, Wording const& wording, Read const& read) {
    try {
        return read();
    } catch (std::out_of_range const& error) {
        throw BuiltinDataParsingError(wording.missing(key, error.what()));
    } catch (std::invalid_argument const& error) {
        throw BuiltinDataParsingError("Property " + key +
                                      " does not contain right data type, Reason: " + error.what());
    } catch (BadAnyCastException const& error) {
        throw BuiltinDataParsingError(wording.wrong_kind(key, error.what()));
    }
}

// The key is required, but an empty array is accepted and skips `store`. `store` runs inside
// readProperty, so a bundle library error that escapes it is reported under this key.
void applyToPropertyArray(AnyMap const& map, std::string const& key, Gdispatcher* dispatcher,
                          Glm_builtin* module, StoreFunction const& store) {
    readProperty(key, kArrayWording, [&] {
        auto const& entries = ref_any_cast<Entries>(map.at(key));
        if (!entries.empty()) store(entries, dispatcher, module);
    });
}

/// `complaint` names the array and leads up to the reason.
AnyMap const& asObject(Any const& entry, char const* complaint) {
    try {
        return ref_any_cast<AnyMap>(entry);
    } catch (BadAnyCastException const& error) {
        throw BuiltinDataParsingError(std::string(complaint) + error.what());
    }
}

std::string requiredText(AnyMap const& map, std::string const& key) {
    return getPropertyValue<std::string>(map, key);
}

// The default fallback is an empty text, which is not the same as none: it makes the key optional,
// whereas boost::none would make it required.
std::string optionalText(AnyMap const& map, std::string const& key, std::string fallback = {}) {
    return getPropertyValue<std::string>(map, key, std::move(fallback));
}

// Kept as text so that an absent key, which gives an empty text, stays distinct from a stated 0.
std::string optionalNumber(AnyMap const& map, std::string const& key) {
    return getPropertyValue<int>(map, key, std::string());
}

bool optionalFlag(AnyMap const& map, std::string const& key) {
    return getPropertyValue<bool>(map, key, std::string()) == "true";
}

/// Null for the empty text.
char16_t const* internUnlessEmpty(Gdispatcher const& dispatcher, std::string const& text) {
    return text.empty() ? nullptr : dispatcher.unicode_names->insert(tq::i18n::to_ustring(text));
}

int parseNarginNargout(std::string const& text) {
    if (text.empty()) return kCountNotStated;
    char* end = nullptr;
    long long const count = std::strtoll(text.c_str(), &end, 10);
    // Text that starts with no number and counts outside int are refused: "x" leaves `end` at the
    // start, and "3000000000" parses but does not fit a 32-bit int. strtoll clamps still larger
    // numbers to the limits of long long, which the range check refuses too.
    if (end == text.c_str() || !std::in_range<int>(count)) {
        throw BuiltinDataParsingError("Invalid nargin/nargout value.");
    }
    return static_cast<int>(count);
}

// An empty text converts to 0, so a missing priority counts as 0, unlike a missing nargin.
int parsePriority(std::string const& text) {
    long long const priority = std::strtoll(text.c_str(), nullptr, 10);
    if (!std::in_range<int>(priority)) throw BuiltinDataParsingError("Invalid priority value.");
    return static_cast<int>(priority);
}

/// The first two characters stand for "0x" and are not examined.
unsigned parsePrecedence(std::string const& text) {
    constexpr std::size_t kPrefixLength = 2;
    // "0x1F" is read from its third character, so "1F" gives 31. A text of two characters or
    // fewer, including the empty one of a missing key, gives 0 and never reaches the pointer
    // arithmetic below.
    if (text.size() <= kPrefixLength) return 0;
    return static_cast<unsigned>(std::strtoul(text.c_str() + kPrefixLength, nullptr, 16));
}

// ---- Extensions

void storeExtensions(Entries const& entries, Gdispatcher* dispatcher, Glm_builtin* module) {
    for (Any const& value : entries) {
        AnyMap const& entry =
            asObject(value, "Internal datastructure error for Extension. Reason: ");
        std::string text = optionalText(entry, "extension");
        // "abc" and ".abc" both register as ".abc", the dotted form in which get_pfn is asked.
        if (!text.empty() && text.front() != '.') text.insert(0, 1, '.');
        char16_t const* const extension = internUnlessEmpty(*dispatcher, text);
        unsigned const precedence = parsePrecedence(optionalText(entry, "precedence"));
        std::string const target = optionalText(entry, "target");
        // No target means every platform. An entry for another platform is passed over without an
        // error.
        if (target.empty() || tq::i18n::to_ustring(target) == kPlatformTag) {
            dispatcher->set_Constructor(extension, precedence, module, nullptr);
        }
    }
}

// ---- Functions

void logHandle(Gdispatcher const& dispatcher, Gfh_builtin::Declaration const& builtin,
               bool inheritable) {
    // Null when the function states no toolbox location; the log line then shows an empty text.
    char16_t const* const location = builtin.toolbox_location;
    std::ostringstream line;
    line << " guid=" << builtin.guid << " func_name=" << dispatcher.get_hfuncname(builtin.funcidx)
         << " biStr=" << (location ? tq::i18n::to_string(location) : "")
         << " iFuncidx=" << builtin.funcidx << " iTypeidx=" << builtin.typeidx
         << " nargin=" << builtin.nargin << " nargout=" << builtin.nargout
         << " iPriority=" << builtin.priority << " isInheritable=" << inheritable
         << " thisBuiltinAllowed=" << builtin.allowed;
    logger.write(kLogHandles, line.str());
}

// Creates the handle and settles who holds it: a package function goes to the module under its
// guid, any other handle to the dispatcher under its toolbox location.
void registerBuiltin(Gfh_builtin::Declaration const& builtin, Gdispatcher* dispatcher,
                     Glm_builtin* module) {
    auto* const handle = new Gfh_builtin(module, builtin);
    if (!builtin.is_package_function) {
        dispatcher->add_Builtin(handle, builtin.toolbox_location);
    } else if (!module->addPackageFunction(builtin.guid, std::unique_ptr<Gfh_builtin>(handle))) {
        // addPackageFunction has already deleted the handle because its guid was taken. Going on
        // would give AddBuiltinMethod a dangling pointer.
        return;
    }
    if (builtin.typeidx != 0) dispatcher->object_system->AddBuiltinMethod(handle);
}

// Makes one handle for each entry, all with the same function index and location. An empty array
// never gets here, so such a function receives no handle from its entry.
void storeDominantTypes(Entries const& entries, Gdispatcher* dispatcher, Glm_builtin* module,
                        int funcidx, char16_t const* toolbox_location) {
    IGObjectSystem& classes = *dispatcher->object_system;
    for (Any const& value : entries) {
        AnyMap const& entry =
            asObject(value, "Internal datastructure error for dominant types. Reason:");
        Gfh_builtin::Declaration builtin;
        builtin.funcidx = funcidx;
        builtin.toolbox_location = toolbox_location;
        // Required, unlike the flags read through optionalFlag: leaving it out stops the process.
        builtin.is_package_function = getPropertyValue<bool>(entry, "isb2pkgfcn") == "true";
        builtin.guid = requiredText(entry, "guid");
        builtin.typeidx = classes.GetTypeIndex(optionalText(entry, "type", ":all:").c_str());
        // The flag counts only when the type resolves to index 0; an entry with another type index
        // is never inheritable, whatever it states.
        bool const inheritable = optionalFlag(entry, "inheritable") && builtin.typeidx == 0;
        std::string const nargin = optionalNumber(entry, "nargin");
        std::string const nargout = optionalNumber(entry, "nargout");
        std::string const priority = optionalNumber(entry, "priority");
        // Outside tasks mode every entry is allowed. In tasks mode the entry must state
        // multiGVMSuitable as true; leaving it out means false.
        builtin.allowed = optionalFlag(entry, "multiGVMSuitable") || !qkIsTasksMode();
        builtin.nargin = parseNarginNargout(nargin);
        builtin.nargout = parseNarginNargout(nargout);
        builtin.priority = parsePriority(priority);

        if (logger.enabled(kLogHandles)) logHandle(*dispatcher, builtin, inheritable);
        registerBuiltin(builtin, dispatcher, module);
        // Applies to the function index, not to the one handle, and is set once the handle is
        // registered.
        if (inheritable) classes.SetInheritable(funcidx);
    }
}

void storeFcnReg(Entries const& entries, Gdispatcher* dispatcher, Glm_builtin* module) {
    for (Any const& value : entries) {
        AnyMap const& entry = asObject(value, "Internal datastructure error for fcn_reg. Reason:");
        int const funcidx = IndexOf(*dispatcher, requiredText(entry, "fcnname"));
        // Interned once here, so the handles of all the function's dominant types share the one
        // pointer.
        char16_t const* const location =
            internUnlessEmpty(*dispatcher, optionalText(entry, "toolbox_location"));
        applyToPropertyArray(entry, "dominant_types", dispatcher, module,
                             [&](Entries const& types, Gdispatcher* owner, Glm_builtin* library) {
                                 storeDominantTypes(types, owner, library, funcidx, location);
                             });
    }
}

// ---- Classes and packages. A name that two libraries declare belongs to the later.

void storeNames(Entries const& entries, std::function<void(std::string const&)> const& store) {
    for (Any const& value : entries) {
        store(requiredText(
            asObject(value, "Internal datastructure error for cls_reg and pkg_reg. Reason:"),
            "name"));
    }
}

void storeClsReg(Entries const& entries, Gdispatcher* dispatcher, Glm_builtin* module) {
    storeNames(entries, [&](std::string const& name) {
        if (name.empty()) throw BuiltinDataParsingError("empty Cls_name not allowed");
        dispatcher->class_modules[dispatcher->intern_name(name.c_str())] = module;
    });
}

void storePkgReg(Entries const& entries, Gdispatcher* dispatcher, Glm_builtin* module) {
    storeNames(entries, [&](std::string const& name) {
        if (name.empty()) throw BuiltinDataParsingError("empty pkg_name not allowed");
        dispatcher->package_modules[dispatcher->intern_name(name.c_str())] = module;
    });
}

void storeBuiltins(Any const& section, Gdispatcher* dispatcher, Glm_builtin* module) {
    // Tested before the cast, so that a key without a value gets its own message instead of the
    // one for a wrong kind.
    if (section.Empty()) throw BuiltinDataParsingError("Property bvbuiltins doesn't have value");
    auto const& builtins = ref_any_cast<AnyMap>(section);
    module->setRcFunctionName(tq::i18n::to_ustring(requiredText(builtins, "call_rc_file")));
    // The four arrays must all be present, even when empty: leaving one out stops the process.
    applyToPropertyArray(builtins, "extensions", dispatcher, module, storeExtensions);
    applyToPropertyArray(builtins, "fcn_reg", dispatcher, module, storeFcnReg);
    applyToPropertyArray(builtins, "cls_reg", dispatcher, module, storeClsReg);
    applyToPropertyArray(builtins, "pkg_reg", dispatcher, module, storePkgReg);
}

}  // namespace

template <class T>
std::string getPropertyValue(AnyMap const& map, std::string const& key,
                             boost::optional<std::string> const& fallback) {
    velmar::core::log::TraceScope const scope(logger, __PRETTY_FUNCTION__);
    return readProperty(key, kValueWording, [&]() -> std::string {
        // The fallback covers a missing key only. A present value of the wrong kind still raises,
        // so a bool given as the text "true" is an error even with a fallback.
        if (fallback && !map.find(key)) return *fallback;
        if constexpr (std::is_same_v<T, bool>) {
            return ref_any_cast<bool>(map.at(key)) ? "true" : "false";
        } else {
            return map.at(key).ToStringNoExcept();
        }
    });
}

// The template's body is visible in this file alone, so other files can link only to the types
// instantiated here. A new T needs a line of its own.
template std::string getPropertyValue<std::string>(AnyMap const&, std::string const&,
                                                   boost::optional<std::string> const&);
template std::string getPropertyValue<bool>(AnyMap const&, std::string const&,
                                            boost::optional<std::string> const&);
template std::string getPropertyValue<int>(AnyMap const&, std::string const&,
                                           boost::optional<std::string> const&);

void readBundleInfo(AnyMap const& headers, Gdispatcher* dispatcher, Glm_builtin* module,
                    std::u16string const& location) {
    try {
        std::string const name = requiredText(headers, "bvbuiltin_module");
        std::string const component = requiredText(headers, "bvbuiltin_component");
        // Both texts are read before either is stored, and both are stored before the section's
        // entries are registered for this module.
        module->setModuleName(name.c_str());
        module->setComponent(tq::i18n::to_ustring(component).c_str());
        std::string const section = "bvbuiltins";
        readProperty(section, kSectionWording,
                     [&] { storeBuiltins(headers.at(section), dispatcher, module); });
    } catch (BuiltinDataParsingError const& error) {
        FatalStop("Builtin Parsing Error found in: " + tq::i18n::to_string(location) +
                  ".\nDetails: " + error.what());
    }
}

}  // namespace builtin_cppmicroservices_util
