/*
 * Resolves a name against a list of imports, in list order, and the first import that yields
 * something known wins. Each import is matched as text to build a full name, which is interned and
 * then probed as a class or static method. One entry point maps function indices and may trust an
 * exact import without a probe; the other always probes and falls back to the bare name.
 */
#include "g_dispatcher2/imports.hpp"

#include <algorithm>
#include <boost/container/small_vector.hpp>
#include <cstring>
#include <span>
#include <string_view>

#include "g_dispatcher2/Gdispatcher.hpp"
#include "platform/arrays/classes.hpp"
#include "platform/errors/exception.hpp"
#include "platform/settings/switches.hpp"

namespace {

using Kind = ImportLookupResult::Kind;

constexpr std::size_t kNameBytesOnStack = 256;
constexpr std::size_t kImportsOnStack = 16;
using NameBuffer = boost::container::small_vector<char, kNameBytesOnStack>;

// Exact means that the import names the whole of the name, Rewritten that the full name was put
// together from a wildcard or a longer dotted name.
enum class ImportMatch { Exact = 0, Rewritten = 1, None = 2 };

/// Whether an exact import is taken at its word while the "newfe" switch is on.
enum class ExactImports { Probe, TrustWithNewFrontEnd };

/// Unless there is no match, leaves the full name in `full_name`: the import's package, then
/// `name`.
ImportMatch MatchImportAgainstName(NameBuffer& full_name, std::string_view import,
                                   std::string_view name) {
    // An import without a dot has no package to put before the name, so it never matches.
    std::size_t const dot = import.rfind('.');
    if (dot == std::string_view::npos) return ImportMatch::None;

    std::string_view const tail = import.substr(dot + 1);
    bool const whole_package = tail == "*";
    // Only the name's first part has to agree. For "foo.bar" the import "pkg.foo" matches and
    // gives "pkg.foo.bar", as Rewritten.
    if (!whole_package && tail != name.substr(0, name.find('.'))) return ImportMatch::None;

    // The `+ 1` keeps the dot: "pkg.*" with "foo" gives "pkg.foo".
    full_name.assign(import.begin(), import.begin() + dot + 1);
    full_name.insert(full_name.end(), name.begin(), name.end());
    return !whole_package && tail == name ? ImportMatch::Exact : ImportMatch::Rewritten;
}

Kind ProbeClassOrStaticMethod(Gdispatcher const& dispatcher, char const* hname,
                              FindStaticMethod static_methods) {
    if (dispatcher.object_system->RecognizesName(hname, static_methods)) return Kind::Recognized;
    if (gxFindClass(hname)) return Kind::Class;
    if (static_methods != FindStaticMethod::Yes) return Kind::None;
    // Only whether the array exists matters; the holder releases it on return.
    Gprotected_gxArray const method(gxCreateStaticMethodArray(hname));
    return method ? Kind::StaticMethod : Kind::None;
}

Kind KindOf(Gdispatcher const& dispatcher, char const* hname, FindStaticMethod static_methods) {
    // A name with a known class module is answered at once, without a probe that might load code.
    if (dispatcher.class_modules.contains(hname)) return Kind::Class;
    return ProbeClassOrStaticMethod(dispatcher, hname, static_methods);
}

/// A broken class in one package must not hide the imports that follow.
Kind KindOfImported(Gdispatcher const& dispatcher, char const* hname,
                    FindStaticMethod static_methods) {
    // Only user exceptions count as no match; others still reach the caller.
    try {
        return KindOf(dispatcher, hname, static_methods);
    } catch (velmar::core::except::IUserException const&) {
        return Kind::None;
    }
}

ImportLookupResult FindImportMatch(Gdispatcher const& dispatcher, std::span<char const* const> list,
                                   std::string_view name, FindStaticMethod static_methods,
                                   ExactImports exact_imports) {
    // A probe may load code, and that may change the list. The texts themselves are interned.
    boost::container::small_vector<char const*, kImportsOnStack> const imports(list.begin(),
                                                                               list.end());
    std::size_t longest = 0;
    for (char const* import : imports) longest = std::max(longest, std::strlen(import));
    NameBuffer buffer;
    // A full name is an import's package plus the name, so it cannot outgrow this, and one
    // allocation at most serves the whole loop. For "pkg.foo" and "foo", 10 bytes are reserved and
    // 7 used.
    buffer.reserve(longest + name.size());

    for (int index = 0; index < std::ssize(imports); ++index) {
        ImportMatch const match = MatchImportAgainstName(buffer, imports[index], name);
        if (match == ImportMatch::None) continue;

        char const* const full_name = dispatcher.intern_name({buffer.data(), buffer.size()});
        if (match == ImportMatch::Exact && exact_imports == ExactImports::TrustWithNewFrontEnd &&
            qkIsFeatureEnabled("newfe")) {
            // The kind stays None although there is a match, so callers must test the name and not
            // the kind.
            return {full_name, true, index, Kind::None};
        }
        // A match in text alone is not enough: if the probe finds nothing, the next import gets
        // its turn.
        Kind const kind = KindOfImported(dispatcher, full_name, static_methods);
        if (kind != Kind::None) return {full_name, true, index, kind};
    }
    return {};
}

}  // namespace

int Gdispatcher::remap_import_funcidx(int funcidx, std::vector<char const*> const& imports) {
    ImportLookupResult const match =
        FindImportMatch(*this, imports, get_hfuncname(funcidx), FindStaticMethod::Yes,
                        ExactImports::TrustWithNewFrontEnd);
    // Without a match the index comes back unchanged; otherwise the full name gets an index if it
    // had none.
    return match.name ? set_hfuncname_to_funcidx(match.name) : funcidx;
}

ImportLookupResult gdFindImport(Gdispatcher* dispatcher,
                                boost::iterator_range<char const* const*> imports, char const* name,
                                FindStaticMethod static_methods) {
    if (!name || !*name) return {};
    char const* const hname = dispatcher->intern_name(name);
    ImportLookupResult const match = FindImportMatch(*dispatcher, {imports.begin(), imports.end()},
                                                     hname, static_methods, ExactImports::Probe);
    if (match.name) return match;

    // Imports go first, so they shadow a bare name. This probe is not guarded: a user exception
    // from the bare name's class reaches the caller.
    Kind const kind = KindOf(*dispatcher, hname, static_methods);
    // The index 0 is only a filler here, as the false flag says that no import was used.
    return {kind == Kind::None ? nullptr : hname, false, 0, kind};
}
