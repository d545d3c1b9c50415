// Reading statements. Nothing here needs a context or a dispatcher.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/export.hpp"

namespace host {

/// How deep arguments may lie within arguments.
inline constexpr int kMaxArgumentDepth = 200;

struct Expression {
    enum Kind { Number, Text, Call };

    Kind kind = Number;
    double number = 0;
    std::string text;  ///< of a text, or the name that is called
    std::vector<Expression> arguments;
};

/// "p.f" or "p.*".
struct Import {
    std::string name;
};

/// The line `function NAME`.
struct FunctionStart {
    std::string name;
};

/// A blank line and a comment are both std::monostate.
using Line = std::variant<std::monostate, Expression, Import, FunctionStart>;

struct SourcePosition {
    std::string_view file;
    std::size_t line;
};

struct FunctionSource {
    std::string name;  ///< empty for the main function
    std::vector<Expression> statements;
};

struct FileSource {
    std::vector<FunctionSource> functions;  ///< the main one first
    std::vector<Import> imports;
};

/// Raises "host:syntax" with a text that begins with the position.
[[noreturn]] BVG_EXPORT void syntax_error(SourcePosition where, std::string_view problem);

/// Any input gives an answer or a syntax error.
BVG_EXPORT Line read_line(std::string_view text, SourcePosition where);
BVG_EXPORT FileSource read_file(std::string_view text, std::string_view file);

}  // namespace host
