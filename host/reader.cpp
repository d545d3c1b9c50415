/*
 * Parses source one line at a time by recursive descent. read_line hands a line to a LineReader,
 * which takes characters off the front of rest_ and returns an expression, an import, a function
 * start or nothing. read_file cuts a whole text into lines and sorts the results into functions
 * and imports. There is no recovery: the first error raises with its file and line.
 */
#include "host/reader.hpp"

#include <algorithm>
#include <charconv>
#include <unordered_set>

#include "host/errors.hpp"

namespace host {
namespace {

// The carriage return counts as a blank, so lines that end in CR LF read like those that end in
// LF.
constexpr std::string_view kBlanks = " \t\r";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

/// Every character outside ASCII counts as a letter.
bool is_letter(char c) {
    // The bit test works whether char is signed or not. Each byte of a multi-byte UTF-8 character
    // has that bit set, so such characters stay whole within a name.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || (c & 0x80);
}

// Works on a view, so the text must outlive the reader. What it returns holds its own strings.
class LineReader {
public:
    LineReader(std::string_view text, SourcePosition where) : rest_(text), where_(where) {}

    Line line() {
        skip_blanks();
        // A comment has to begin its line; after a statement, "#" is refused by the check for the
        // end of the line.
        if (rest_.empty() || peek() == '#') return {};
        Line line = statement();
        skip_blanks();
        if (!rest_.empty()) expected("the end of the line");
        return line;
    }

private:
    Line statement() {
        if (take_keyword("import")) return import();
        if (take_keyword("function")) return FunctionStart{std::string(word())};
        return expression(0);
    }

    Import import() {
        std::string name(word());
        if (peek() != '.') expected("a name such as p.f or p.*");
        while (take('.')) {
            // The star ends the name. Anything behind it, as in p.*.q, is left for line() to
            // refuse.
            if (take('*')) return {name + ".*"};
            name.append(".").append(word());
        }
        return {name};
    }

    Expression expression(int depth) {
        // Bounds the recursion, and so the stack it uses. The outermost expression has depth 0, so
        // 200 levels of arguments pass and the next one raises.
        if (depth > kMaxArgumentDepth) syntax_error(where_, "arguments are nested too deep");
        skip_blanks();
        if (take('\'')) return {Expression::Text, 0, text(), {}};
        // Whatever starts with neither a quote nor a letter goes to number(), which also raises
        // the error for characters that begin nothing.
        if (!is_letter(peek())) return {Expression::Number, number(), {}, {}};

        // take skips no blanks, so "p . f" is not one name, though blanks may stand before the
        // parenthesis.
        Expression call{Expression::Call, 0, std::string(word()), {}};
        while (take('.')) call.text.append(".").append(word());
        // "f" and "f()" give the same call without arguments.
        if (!take_token('(') || take_token(')')) return call;
        do {
            call.arguments.push_back(expression(depth + 1));
        } while (take_token(','));
        if (!take_token(')')) expected("\",\" or \")\"");
        return call;
    }

    /// Within a text, a doubled quote stands for one.
    std::string text() {
        std::string text;
        // For 'it''s' the first pass takes "it", finds a second quote right behind and adds one;
        // the next pass takes "s" and returns.
        for (;;) {
            std::size_t const quote = rest_.find('\'');
            if (quote == rest_.npos) syntax_error(where_, "a text has no closing quote");
            text += advance(quote);
            advance(1);
            if (!take('\'')) return text;
            text += '\'';
        }
    }

    double number() {
        // Looks past a minus sign because from_chars would read "-inf" and "-nan" as numbers; the
        // letter test below refuses them.
        char const first = peek(peek() == '-' ? 1 : 0);
        double value = 0;
        auto const [end, error] = std::from_chars(rest_.data(), rest_.data() + rest_.size(), value);
        if (error == std::errc::invalid_argument || is_letter(first)) {
            expected("a number, a text or a name");
        }
        // Reached by input such as 1e999, which is well formed but does not fit a double.
        if (error != std::errc()) syntax_error(where_, "a number is out of range");
        advance(end - rest_.data());
        return value;
    }

    std::string_view word() {
        if (!is_letter(peek())) expected("a name");
        return advance(word_length());
    }

    std::size_t word_length() const {
        std::size_t length = 0;
        while (is_letter(peek(length)) || is_digit(peek(length))) ++length;
        return length;
    }

    bool take_keyword(std::string_view keyword) {
        // Compares the whole word, so that a call of "imported" is not taken for the keyword
        // "import".
        if (rest_.substr(0, word_length()) != keyword) return false;
        advance(keyword.size());
        skip_blanks();
        return true;
    }

    bool take_token(char token) {
        skip_blanks();
        return take(token);
    }

    // At the end peek gives '\0', which no caller asks for. A match therefore means that there is
    // a character to pass, and the result is true.
    bool take(char c) { return peek() == c && !advance(1).empty(); }
    char peek(std::size_t ahead = 0) const { return ahead < rest_.size() ? rest_[ahead] : '\0'; }
    // When only blanks are left the search gives npos, which min cuts down to the length that
    // advance may pass.
    void skip_blanks() { advance(std::min(rest_.find_first_not_of(kBlanks), rest_.size())); }

    // The length must not exceed what is left: substr would shorten it, but remove_prefix would
    // not.
    std::string_view advance(std::size_t length) {
        std::string_view const passed = rest_.substr(0, length);
        rest_.remove_prefix(length);
        return passed;
    }

    [[noreturn]] void expected(std::string const& what) const {
        syntax_error(where_, "expected " + what);
    }

    std::string_view rest_;
    SourcePosition where_;
};

}  // namespace

void syntax_error(SourcePosition where, std::string_view problem) {
    fail(error_id::kSyntax,
         std::string(where.file) + ":" + std::to_string(where.line) + ": " + std::string(problem));
}

Line read_line(std::string_view text, SourcePosition where) {
    // The bytes of the mark would otherwise count as letters and become part of the first name.
    if (where.line == 1 && text.starts_with(kByteOrderMark))
        text.remove_prefix(kByteOrderMark.size());
    return LineReader(text, where).line();
}

FileSource read_file(std::string_view text, std::string_view file) {
    // The main function exists from the start, so back() below is valid before any function line,
    // and an empty text still yields it.
    FileSource source{{FunctionSource()}, {}};
    std::unordered_set<std::string> local_names;
    for (SourcePosition where{file, 1}; !text.empty(); ++where.line) {
        std::size_t const length = std::min(text.find('\n'), text.size());
        Line line = read_line(text.substr(0, length), where);
        // Passes the line feed too, if there is one; the last line may lack it.
        text.remove_prefix(std::min(length + 1, text.size()));

        if (auto* const statement = std::get_if<Expression>(&line)) {
            // A statement belongs to the function line last seen, or to the main function before
            // the first. Imports go to one list for the whole file, wherever they stand.
            source.functions.back().statements.push_back(std::move(*statement));
        } else if (auto* const import = std::get_if<Import>(&line)) {
            source.imports.push_back(std::move(*import));
        } else if (auto const* const start = std::get_if<FunctionStart>(&line)) {
            if (!local_names.insert(start->name).second) {
                syntax_error(where, "the function " + start->name + " is defined twice");
            }
            source.functions.push_back({start->name, {}});
        }
    }
    return source;
}

}  // namespace host
