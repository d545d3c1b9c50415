// Reads an input as a code file, and runs what can be read: as that file, and line by line at the
// prompt. An input that begins with "#c" runs with components on.
#include <cctype>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>

#include "fuzz/sandbox.hpp"
#include "fuzz/statement_mutator.hpp"
#include "g_dispatcher2/hooks.hpp"
#include "host/errors.hpp"
#include "host/reader.hpp"

namespace fuzz {
namespace {

using host::Expression;

constexpr char kFile[] = "work/a/input.g";

/// The work that one input may cause, counted in calls. The file may call itself by its name, and
/// each level of that recursion, hundreds deep, runs every line again: without a bound a few such
/// inputs would take most of a timed run's time limit.
constexpr int kWorkPerInput = 25000;

/// Commands that read the whole path or every builtin, and how many calls one of them counts for.
constexpr std::pair<std::string_view, int> kHeavyCommands[] = {
    {"builtininfo", 100},    {"rehash", 100},        {"builtinproperties", 20},
    {"builtinproperty", 20}, {"gantropath", 20},     {"gislocked", 20},
    {"gunlock", 20},         {"publishchanges", 20}, {"which", 20},
};

int WorkOf(Gfh_GANTRO_fn const& function) {
    char const* const name = function.get_hfuncname();
    for (auto const& [command, work] : kHeavyCommands) {
        if (name && name == command) return work;
    }
    return 1;
}

/// Stops each call past the work of one input, with an error that has an identifier.
class WorkBudget : public gdLogging {
public:
    bool log_function_entry(Gfh_GANTRO_fn* function) override {
        work_ += WorkOf(*function);
        if (work_ > kWorkPerInput) {
            host::fail("fuzz:tooMuchWork",
                       "An input may do the work of " + std::to_string(kWorkPerInput) + " calls.");
        }
        return false;
    }

private:
    int work_ = 0;
};

void require_round_trip(Expression const& statement) {
    std::string const source = source_of(statement);
    // Not as line 1, where a byte-order mark would be dropped from the front of a name.
    host::Line const again = host::read_line(source, {kFile, 2});
    require(std::holds_alternative<Expression>(again) &&
                source_of(std::get<Expression>(again)) == source,
            "a statement that is written out reads the same: " + source);
}

bool can_be_read(std::string_view text) {
    host::FileSource source;
    try {
        source = host::read_file(text, kFile);
    } catch (...) {
        host::Diagnostic const error = host::current_error();
        require(error.id == host::error_id::kSyntax && error.text.starts_with(kFile),
                "the reader's only error is a syntax error with a position: " + error.text);
        return false;
    }
    for (host::FunctionSource const& function : source.functions) {
        for (Expression const& statement : function.statements) require_round_trip(statement);
    }
    return true;
}

/// No builtin joins texts, so a folder outside the working folder would have to be spelled out:
/// with "..", or with a "/" that follows no name.
bool may_leave_sandbox(std::string_view text) {
    for (std::size_t at = text.find('/'); at != text.npos; at = text.find('/', at + 1)) {
        if (at == 0 || !std::isalnum(static_cast<unsigned char>(text[at - 1]))) return true;
    }
    return text.find("..") != text.npos;
}

void run(std::string_view text) {
    Sandbox::get().folder.write(kFile, text);
    Sandbox::get().folder.remove("root/toolbox/local/toolbox_cache.json");
    Brennvik::GantroComponents::ComponentFeature::Set(text.starts_with("#c"));

    WorkBudget budget;
    Host host(&budget);
    std::istringstream lines("input\n" + std::string(text));
    for (std::string line; std::getline(lines, line);) {
        succeeds([&] { host.run(line); });
        host.require_rest();
    }
}

}  // namespace
}  // namespace fuzz

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    std::string_view const text = fuzz::as_text(data, size);
    if (fuzz::can_be_read(text) && !fuzz::may_leave_sandbox(text)) fuzz::run(text);
    return 0;
}
