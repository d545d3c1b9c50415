// Changes one statement at a time, since changed bytes seldom leave a file that can be run.
#include "fuzz/statement_mutator.hpp"

#include <algorithm>
#include <array>
#include <boost/algorithm/string/join.hpp>
#include <boost/algorithm/string/replace.hpp>
#include <boost/algorithm/string/split.hpp>
#include <charconv>
#include <cstdint>
#include <random>

#include "platform/errors/exception.hpp"

// Gives libFuzzer a mutator that edits an input as lines of code. The input is copied and split at
// newlines; one line is dropped, changed as bytes, preceded by a copy of some line, or read into
// an expression tree in which one node changes. `source_of` writes the tree back, and the
// round-trip check in fuzz/statements.cpp requires that its output reads back the same. The draws
// made here come from one generator, seeded by the caller and passed down by reference.
extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t capacity);

namespace fuzz {
namespace {

using host::Expression;
using Random = std::minstd_rand;

/// The host's builtins, and what the sandbox holds.
constexpr char const* kWords[] = {"builtin",
                                  "builtininfo",
                                  "builtinproperties",
                                  "builtinproperty",
                                  "clear",
                                  "disp",
                                  "evalin",
                                  "feval",
                                  "gantropath",
                                  "gfilename",
                                  "gislocked",
                                  "glock",
                                  "gunlock",
                                  "inmem",
                                  "leakarray",
                                  "object",
                                  "plus",
                                  "publishchanges",
                                  "rehash",
                                  "which",
                                  "input",
                                  "f",
                                  "broken",
                                  "resident",
                                  "mixed",
                                  "secret",
                                  "C",
                                  "E",
                                  "m",
                                  "p.H",
                                  "p.inner",
                                  "inner",
                                  "a",
                                  "b",
                                  "c",
                                  "a:b:c",
                                  "a/private",
                                  "base",
                                  "-all",
                                  "-isloaded",
                                  "class",
                                  "toolbox"};

/// Grows a line or a text by at most this much.
constexpr std::size_t kGrowth = 32;

// `range` must not be empty, or the modulo would divide by zero. The result is a reference, so a
// caller changes the picked element in place.
template <class Range>
auto& pick(Range& range, Random& random) {
    return range[random() % std::size(range)];
}

// LLVMFuzzerMutate works in place up to a capacity, so the text first grows by `kGrowth` and is
// then cut to the size returned: 5 characters get a buffer of 37, and a result of 8 keeps 8.
void change_bytes(std::string& text) {
    std::size_t const size = text.size();
    text.resize(size + kGrowth);
    text.resize(LLVMFuzzerMutate(reinterpret_cast<std::uint8_t*>(text.data()), size, text.size()));
}

Expression new_word(Random& random) {
    return {random() % 2 == 0 ? Expression::Call : Expression::Text, 0, pick(kWords, random), {}};
}

// Each entry is about equally likely. `source_of` writes no arguments for a Text and no text for a
// Number, so a change to those does not show in the line.
constexpr void (*kChanges[])(Expression&, Random&) = {
    [](Expression& part, Random& random) { part = new_word(random); },
    [](Expression& part, Random& random) { part.text = pick(kWords, random); },
    [](Expression& part, Random&) { change_bytes(part.text); },
    [](Expression& part, Random& random) { part.arguments.push_back(new_word(random)); },
    [](Expression& part, Random& random) { part.arguments.resize(random() % 4); },
    [](Expression& part, Random& random) {
        // The old node is copied into the new one's arguments before the assignment overwrites it:
        // `disp('a')` may become `which(disp('a'))`.
        part = {Expression::Call, 0, pick(kWords, random), {part}};
    },
};

/// A line that is no expression is replaced by one.
void change_expression(std::string& line, Random& random) {
    Expression statement = new_word(random);
    try {
        host::Line read = host::read_line(line, {});
        if (auto* const expression = std::get_if<Expression>(&read)) statement = *expression;
    } catch (velmar::core::except::IUserException const&) {
    }
    // At a node with arguments, about half the walks stop and the others enter a random argument:
    // in `f(g('a'))`, `f` is picked half the time, `g` and `'a'` a quarter each.
    Expression* part = &statement;
    while (!part->arguments.empty() && random() % 2 == 0) part = &pick(part->arguments, random);
    pick(kChanges, random)(*part, random);
    line = source_of(statement);
}

std::string changed(std::string const& text, Random& random) {
    std::vector<std::string> lines;
    boost::split(lines, text, [](char c) { return c == '\n'; });
    // Even an empty text splits into one empty line, so the modulo never meets zero.
    auto const line = lines.begin() + random() % lines.size();
    // Values 3 to 5 reach the default, so about half the changes edit an expression.
    switch (random() % 6) {
        case 0:
            lines.erase(line);
            break;
        case 1:
            lines.insert(line, std::string(pick(lines, random)));
            break;
        case 2:
            change_bytes(*line);
            break;
        default:
            change_expression(*line, random);
    }
    return boost::join(lines, "\n");
}

}  // namespace

std::string source_of(Expression const& expression) {
    if (expression.kind == Expression::Text) {
        // A quote inside the text is doubled: `it's` becomes `'it''s'`.
        return "'" + boost::replace_all_copy(expression.text, "'", "''") + "'";
    }
    if (expression.kind == Expression::Number) {
        std::array<char, 32> digits;
        return {digits.begin(), std::to_chars(digits.begin(), digits.end(), expression.number).ptr};
    }
    // Parentheses are written even without arguments, as in `clear()`.
    std::string source = expression.text + '(';
    for (Expression const& argument : expression.arguments) {
        if (&argument != expression.arguments.data()) source += ',';
        source += source_of(argument);
    }
    return source + ')';
}

}  // namespace fuzz

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t capacity, unsigned seed) {
    fuzz::Random random(seed);
    std::string const text = fuzz::changed({data, data + size}, random);
    // `data` still holds the input here, as the change was made on a copy. Dropping an only line
    // gives an empty text, and a text longer than `capacity` would overrun the buffer.
    if (text.empty() || text.size() > capacity) return LLVMFuzzerMutate(data, size, capacity);
    return std::ranges::copy(text, data).out - data;
}
