#include "host/reader.hpp"

#include "tests/support/world.hpp"

namespace {

using host::Expression;

std::string shown(Expression const& expression) {
    if (expression.kind == Expression::Number)
        return (std::ostringstream() << expression.number).str();
    if (expression.kind == Expression::Text) return "<" + expression.text + ">";
    std::string text = expression.text + "[";
    for (Expression const& argument : expression.arguments) text += shown(argument) + ";";
    return text + "]";
}

std::string read(std::string_view text) {
    host::Line const line = host::read_line(text, {"f.g", 7});
    if (auto* expression = std::get_if<Expression>(&line)) return shown(*expression);
    if (auto* import = std::get_if<host::Import>(&line)) return "import " + import->name;
    if (auto* start = std::get_if<host::FunctionStart>(&line)) return "function " + start->name;
    return "nothing";
}

std::string nested(int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += "f(";
    return text + "1" + std::string(depth, ')');
}

TEST(Reader, ReadsEveryKindOfLine) {
    std::pair<char const*, char const*> const lines[] = {
        {" \t\r", "nothing"},
        {"  # f('", "nothing"},
        {"-1.5e2", "-150"},
        {".5\r", "0.5"},
        {"''", "<>"},
        {"'it''s # (here)'", "<it's # (here)>"},
        {"f()", "f[]"},
        {" p.q.f ( 1 , g( 'a' ) , h2_ ) ", "p.q.f[1;g[<a>;];h2_[];]"},
        {"größe", "größe[]"},
        {"import p.q.f", "import p.q.f"},
        {"import\tp.*", "import p.*"},
        {"function helper", "function helper"},
        {"imports(functions)", "imports[functions[];]"},
    };
    for (auto const& [text, expected] : lines) EXPECT_EQ(read(text), expected) << text;
}

TEST(Reader, RefusesAnythingElseAndNamesThePlace) {
    std::string const lines[] = {
        "f(",
        "f(1,)",
        "f(1 2)",
        "f)",
        "f g",
        "f.",
        ".f",
        "p..f",
        "'open",
        "'a''",
        "1x",
        "-",
        "-inf",
        "1e999",
        "import",
        "import p",
        "import p.",
        "import p.*.f",
        "import *",
        "function",
        "function p.f",
        "function f(x)",
        std::string("f\0", 2),
        nested(100'000),
    };
    for (std::string const& text : lines) {
        host::Diagnostic const error = test::error_of([&] { read(text); });
        EXPECT_EQ(error.id, "host:syntax") << text.substr(0, 20);
        EXPECT_THAT(error.text, testing::StartsWith("f.g:7: "));
    }
    EXPECT_NO_THROW(read(nested(host::kMaxArgumentDepth)));
}

TEST(Reader, SplitsAFileIntoFunctions) {
    auto const file = host::read_file("a\r\n\nb\nfunction g\nfunction h\nimport p.*\nc", "f.g");
    std::string outline;
    for (auto const& function : file.functions) {
        outline += "|" + function.name + ":";
        for (Expression const& statement : function.statements) outline += statement.text;
    }
    EXPECT_EQ(outline, "|:ab|g:|h:c");
    ASSERT_EQ(file.imports.size(), 1u);

    EXPECT_EQ(test::error_of([] { host::read_file("function g\n\nfunction g", "f.g"); }).text,
              "f.g:3: the function g is defined twice");
}

}  // namespace
