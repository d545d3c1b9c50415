// Names, their function indices, and the plain facts recorded for each.
#include <algorithm>
#include <boost/container/small_vector.hpp>
#include <memory>

#include "dispatcher/FuncidxTuple.hpp"
#include "dispatcher/codecs.hpp"
#include "dispatcher/lookup_errors.hpp"
#include "dispatcher/names.hpp"
#include "platform/text/letter_case.hpp"

namespace {

struct Operator {
    char const* name;
    char const* symbol;  // null when it has none of its own
};

/// Interpreters rely on these being the function indices 1 to 24, in this order.
constexpr Operator OperatorNameTable[] = {
    {"plus", "+"},   {"uplus", nullptr},  {"minus", "-"},      {"uminus", nullptr},
    {"times", ".*"}, {"rdivide", "./"},   {"ldivide", ".\\"},  {"power", ".^"},
    {"eq", "=="},    {"ne", "~="},        {"lt", "<"},         {"gt", ">"},
    {"le", "<="},    {"ge", ">="},        {"and", "&"},        {"or", "|"},
    {"not", "~"},    {"mtimes", "*"},     {"mrdivide", "/"},   {"mldivide", "\\"},
    {"mpower", "^"}, {"transpose", ".'"}, {"ctranspose", "'"}, {"colon", ":"},
};

// Longer names still work, since the buffer then moves to the heap.
constexpr std::size_t kNameUnitsOnStack = 1024;

// The buffer gets its full length before the transform writes to it, so folding maps the name onto
// the same number of units.
auto LowerCaseName(FuncidxTuple const& record) {
    boost::container::small_vector<char16_t, kNameUnitsOnStack> lower(record.unicode_name.size());
    tq::i18n::detail::transform(record.unicode_name, tq::i18n::to_lower,
                                {lower.data(), lower.size()});
    return lower;
}

}  // namespace

// Must run while the table is still empty. Indices are handed out as the table's size plus one, so
// "plus" gets 1 and "colon" gets 24 only if no other name came first.
void Gdispatcher::register_operators() {
    for (auto const& [name, symbol] : OperatorNameTable) {
        int const funcidx = IndexOf(*this, name);
        // The symbol becomes a second key to the same index and gets no record of its own: "+"
        // leads to 1, whose recorded name stays "plus".
        if (symbol) funcname_table[intern_name(symbol)] = funcidx;
    }
}

char const* Gdispatcher::intern_name(std::string_view name) const {
    RefuseEmptyName(name);
    return kt_namehash_add(namehash_context, name);
}

// Zero means unknown, which is unambiguous because indices start at 1. The name is not added.
int Gdispatcher::get_hfuncname_to_funcidx(char const* hfuncname) const {
    auto const known = funcname_table.find(hfuncname);
    return known == funcname_table.end() ? 0 : known->second;
}

int Gdispatcher::set_hfuncname_to_funcidx(char const* hfuncname) {
    int const funcidx = get_hfuncname_to_funcidx(hfuncname);
    return funcidx != 0 ? funcidx : add_name(hfuncname);
}

[[gnu::noinline]] int Gdispatcher::add_name(char const* hfuncname) {
    if (!hfuncname || !*hfuncname) sname_error("");
    // An index is the record's position plus one, so records must stay in the order in which they
    // were added.
    int const funcidx = CheckedSizeToInt(funcidx_tuples.size() + 1);
    auto record = std::make_unique<FuncidxTuple>(this, hfuncname, funcidx);
    // The record stays owned by `record` until the list has taken its pointer. If `push_back`
    // throws, the record is freed rather than leaked.
    funcidx_tuples.push_back(record.get());
    FuncidxTuple& added = *record.release();
    funcname_table[hfuncname] = funcidx;
    link_aliases(added);
    return funcidx;
}

// Links names that differ only in letter case, such as "Foo" and "foo", in both directions.
void Gdispatcher::link_aliases(FuncidxTuple& added) {
    std::size_t const hash = kt_hash_stringi(added.name);
    for (auto [other, end] = funcidxs_by_folded_name_.equal_range(hash); other != end; ++other) {
        // The hash only narrows the search. Different names may share one, so the folded names are
        // compared as well.
        if (LowerCaseName(RecordOf(*this, other->second)) == LowerCaseName(added)) {
            added.aliases.push_back(other->second);
        }
    }
    // Entered only after the search, or the record would find itself and become its own alias.
    funcidxs_by_folded_name_.emplace(hash, added.funcidx);

    // The new index is the highest so far, so appending it keeps the other lists sorted too. If 30
    // joins 5 and 12, its own list is 5, 12, and each of theirs ends with 30.
    std::ranges::sort(added.aliases);
    for (int const alias : added.aliases) {
        RecordOf(*this, alias).aliases.push_back(added.funcidx);
        add_Privates(added.funcidx, alias);
    }
}

int Gdispatcher::set_sfuncname_to_funcidx(char16_t const* name) {
    return IndexOf(*this, gdUtf16ToUtf8(name ? name : u""));
}

// Unlike the setter, this gives an unknown name no index and answers 0, though the name is still
// interned. A null name is treated as an empty one, which `intern_name` passes to its check for
// empty names.
int Gdispatcher::get_sfuncname_to_funcidx(char16_t const* name) const {
    return get_hfuncname_to_funcidx(intern_name(gdUtf16ToUtf8(name ? name : u"")));
}

char const* Gdispatcher::get_hfuncname(int funcidx) const { return RecordOf(*this, funcidx).name; }

std::u16string Gdispatcher::get_unicodefuncname(int funcidx) const {
    return RecordOf(*this, funcidx).unicode_name;
}

char16_t const* Gdispatcher::get_hbi(int funcidx) const {
    return RecordOf(*this, funcidx).builtin_location;
}

Gfh_error* Gdispatcher::get_fh_error(int funcidx) const {
    // Records are allocated one by one, so this address stays good when the table grows.
    return &RecordOf(*this, funcidx).fh_error;
}

std::vector<int> const& Gdispatcher::get_aliases(int funcidx) const {
    return RecordOf(*this, funcidx).aliases;
}

std::vector<int> const& Gdispatcher::get_method_type(int funcidx) const {
    return RecordOf(*this, funcidx).method_types;
}

void Gdispatcher::add_method_type(int funcidx, int type) {
    std::vector<int>& types = RecordOf(*this, funcidx).method_types;
    // Keeps each type once, in the order of first arrival: adding 7, 3, 7 leaves 7, 3.
    if (std::ranges::find(types, type) == types.end()) types.push_back(type);
}
