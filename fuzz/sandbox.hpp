// What the fuzz targets share: folders to run a host in, and the checks on an outcome.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "host/interpreter.hpp"
#include "platform/context/context.hpp"
#include "tests/support/temp_folder.hpp"

namespace fuzz {

/// Ends the run with a finding unless `rule` holds.
void require(bool holds, std::string_view rule);

/// Runs `action`, and answers whether it raised nothing. An error must have an identifier.
bool succeeds(std::function<void()> const& action);

inline std::string_view as_text(std::uint8_t const* data, std::size_t size) {
    return {reinterpret_cast<char const*>(data), size};
}

/// A temporary folder that holds the process's install root, with the shipped bundles, and a
/// working folder with functions, classes and packages of every kind.
class Sandbox {
public:
    static Sandbox const& get();

    /// Whether an absolute path, as it is spelled, lies in the sandbox.
    bool contains(std::u16string_view path) const;

    test::TempFolder const folder;

private:
    Sandbox();
};

/// A host in a context of its own, in the sandbox's "work", that prints nothing.
class Host {
public:
    /// The dispatcher borrows `logger`, if one is given.
    explicit Host(gdLogging* logger = nullptr);

    Gdispatcher& dispatcher() const { return interpreter_->dispatcher(); }
    void run(std::string_view line) { interpreter_->run(line, "<fuzz>", 1); }

    /// Requires that no call, whatever its outcome, has left anything open.
    void require_rest() const;

private:
    std::ostream console_{nullptr};
    velmar::jvr::Context context_;
    velmar::jvr::ActiveContext active_{&context_};
    std::optional<host::Interpreter> interpreter_;
};

}  // namespace fuzz
