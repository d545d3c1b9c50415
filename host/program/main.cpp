// bvg-host: runs the statements of a script or of standard input.
#include <algorithm>
#include <boost/program_options.hpp>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "host/errors.hpp"
#include "host/interpreter.hpp"
#include "platform/console/console.hpp"
#include "platform/context/context.hpp"
#include "platform/errors/raise.hpp"
#include "platform/settings/switches.hpp"
#include "platform/text/convert.hpp"

namespace {

namespace fs = std::filesystem;
namespace po = boost::program_options;

// The exit codes of the process. After a failed statement the later ones still run; kCannotRun
// means that the run never began or was broken off.
enum ExitStatus { kSuccess = 0, kStatementFailed = 1, kCannotRun = 2 };

constexpr char kUsage[] =
    "Usage: bvg-host [--root DIR] [--path A:B] [--thread-pool] [SCRIPT]\n"
    "Runs the statements of SCRIPT, or of standard input, one a line.\n";
constexpr char kBundleFolder[] = "bin/tarvix64/builtins";

po::options_description visible_options() {
    po::options_description options("Options");
    auto add = options.add_options();
    add("root", po::value<std::string>()->value_name("DIR"),
        "the install root (default: the one that holds this program)");
    add("path", po::value<std::string>()->value_name("A:B"),
        "the starting search path (default: toolbox/lang in the root)");
    add("thread-pool", "admit only what may run in a thread pool");
    add("help", "show this text");
    add("version", "show the version");
    return options;
}

po::variables_map parse(int argc, char** argv) {
    // The script is added here and not among the visible options, so that the help text does not
    // list it as a switch.
    po::options_description options = visible_options();
    options.add_options()("script", po::value<std::string>());
    po::positional_options_description positional;
    // One script at most: the library raises on a second positional argument, and main then shows
    // the usage.
    positional.add("script", 1);
    // Without this the library would accept a shortened name, such as --thr for --thread-pool.
    int const style =
        po::command_line_style::default_style & ~po::command_line_style::allow_guessing;

    po::variables_map given;
    po::store(po::command_line_parser(argc, argv)
                  .options(options)
                  .positional(positional)
                  .style(style)
                  .run(),
              given);
    return given;
}

/// The dispatcher only logs that it could read no bundles, and would leave every name undefined.
void require_bundles(Gdispatcher const& dispatcher, fs::path const& root) {
    auto const is_bundle = [](Glm_GANTRO_fn const* module) {
        return module->get_FunctionType() == FunctionType_Builtin;
    };
    if (std::ranges::any_of(dispatcher.load_modules, is_bundle)) return;
    throw std::runtime_error("there are no bundles in " + (root / kBundleFolder).string() +
                             ", or a manifest there is broken");
}

// uout comes first, because run points it at std::cout and its text has to arrive there before
// that stream is flushed.
void flush_console() {
    services::io::uout().flush();
    std::cout.flush();
}

// Standard output is flushed first, so that a message appears after whatever the statements
// printed before it.
void report(char const* severity, host::Diagnostic const& diagnostic) {
    flush_console();
    std::cerr << severity << ": " << diagnostic.id << ": " << diagnostic.text << '\n';
}

// An error in one line is reported and the loop goes on, but the status remains kStatementFailed
// to the end. Trouble with the streams themselves is thrown instead, and main turns it into
// kCannotRun.
ExitStatus run_statements(host::Interpreter& interpreter, std::istream& in,
                          std::string const& name) {
    ExitStatus status = kSuccess;
    std::string line;
    for (std::size_t number = 1; std::getline(in, line); ++number) {
        try {
            interpreter.run(line, name, number);
        } catch (...) {
            report("error", host::current_error());
            status = kStatementFailed;
        }
        flush_console();
        // Checked after each flush, so that a closed pipe or a full disk ends the run at once and
        // the remaining statements do not run with their output lost.
        if (!std::cout) throw std::runtime_error("cannot write to standard output");
    }
    // getline stops both at the end of the input and at a failed read; only the first sets the
    // end-of-file flag.
    if (!in.eof()) throw std::runtime_error("cannot read " + name);
    return status;
}

ExitStatus run(po::variables_map const& given) {
    // An option that was not given becomes nullopt, which lets the callers below choose their own
    // default.
    auto const text = [&](char const* option) -> std::optional<std::string> {
        if (!given.count(option)) return std::nullopt;
        return given[option].as<std::string>();
    };
    std::string const root = text("root").value_or(qkGantroRoot());
    // Made absolute, so that a later change of the working directory does not move the root.
    qkSetInstallRoot(fs::absolute(root).string());
    qkSetTasksMode(given.count("thread-pool"));

    velmar::jvr::Context context;
    // The context and its activation are declared before the interpreter because locals are
    // destroyed in reverse order: the interpreter goes while both still exist.
    velmar::jvr::ActiveContext const active(&context);
    services::io::SetConsole(&std::cout);
    // Warnings take the same form as errors on standard error, but leave the exit status as it is.
    matrix::setWarningHandler([](std::string const& id, std::u16string const& warning) {
        report("warning", {id, tq::i18n::ustring_to_utf8(warning)});
    });
    host::Options options;
    options.path = text("path");
    host::Interpreter interpreter(options);
    // Done before the first statement, so that a wrong root gives one clear message and
    // kCannotRun, not an undefined name on line after line.
    require_bundles(interpreter.dispatcher(), root);

    std::optional<std::string> const script = text("script");
    if (!script) return run_statements(interpreter, std::cin, "<stdin>");
    // The open is not checked here. A file that cannot be opened fails its first getline without
    // reaching an end, so run_statements raises "cannot read" with its name.
    std::ifstream file(*script);
    return run_statements(interpreter, file, *script);
}

}  // namespace

int main(int argc, char** argv) {
    // Only a stream that is not tied to stdio tells a failed read from the end of its input.
    std::ios::sync_with_stdio(false);
    try {
        po::variables_map const given = parse(argc, argv);
        if (given.count("help")) {
            std::cout << kUsage << '\n' << visible_options();
        } else if (given.count("version")) {
            std::cout << "bvg-host " BVG_VERSION "\n";
        } else {
            return run(given);
        }
        return kSuccess;
    } catch (po::error const& error) {
        // A bad command line also gets the usage text; the failures caught below print only their
        // message.
        std::cerr << "bvg-host: " << error.what() << '\n' << kUsage;
    } catch (...) {
        std::cerr << "bvg-host: " << host::current_error().text << '\n';
    }
    return kCannotRun;
}
