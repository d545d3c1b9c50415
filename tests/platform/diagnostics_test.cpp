/*
 * Checks the logger's level masks, its trace records and its output while the process ends, and
 * that terminate() reports before it aborts. Masks belong to a name and outlive the loggers, so
 * tests set them back to 0. What ends a process runs in a death test, whose child process has its
 * standard error compared.
 */
#include <cstdlib>
#include <gmock/gmock.h>

#include "platform/diagnostics/logger.hpp"
#include "platform/diagnostics/terminate.hpp"

namespace {

using namespace velmar::core::log;

Logger const static_logger("static");

TEST(Logger, AllOfOneNameShareAMaskThatStartsEmpty) {
    Logger const before("shared");
    EXPECT_FALSE(before.enabled(~0u));

    // A level is enabled if it shares a bit with the mask: 0x6 & 0x3 is 0x2, but 0x6 & 0x1 is 0.
    set_level_mask("shared", 0x6);

    EXPECT_TRUE(before.enabled(0x3));
    EXPECT_FALSE(before.enabled(0x1));
    EXPECT_TRUE(Logger("shared").enabled(0x4));
    EXPECT_FALSE(Logger("other").enabled(0x4));
    set_level_mask("shared", 0);
}

TEST(Logger, TraceScopesNestAndMarkAnException) {
    Logger const logger("trace");
    std::vector<std::tuple<Level, int, std::string>> records;
    ScopedSink const sink([&](Record const& r) { records.emplace_back(r.level, r.depth, r.line); });
    // Opened while the mask is empty, so it writes nothing and adds no depth: outer still starts
    // at 0.
    TraceScope const silent(logger, "silent");

    // Only 0x20 is set, yet the records on leaving have level 0x40. Whether a scope records its
    // end follows from its beginning.
    set_level_mask("trace", 0x20);
    {
        TraceScope const outer(logger, "outer");
        try {
            TraceScope const inner(logger, "inner");
            throw 1;
        } catch (int) {
        }
    }
    set_level_mask("trace", 0);

    EXPECT_EQ(records, (decltype(records){{0x20, 0, "outer"},
                                          {0x20, 1, "inner"},
                                          {0x40, 1, "inner [throw]"},
                                          {0x40, 0, "outer"}}));
}

TEST(LoggerDeathTest, RecordsGoToStandardErrorWithoutASinkUntilTheProcessEnds) {
    auto const log_and_exit = [] {
        // Registered before the first write, so it runs after the destruction of any static object
        // that the writes below create. Logging has to work even then.
        std::atexit([] { static_logger.write(1, "at exit"); });
        {
            ScopedSink const sink([](Record const&) {});
            static_logger.write(1, "caught");
        }
        static_logger.write(1, "printed");
        std::exit(0);
    };
    EXPECT_EXIT(log_and_exit(), testing::ExitedWithCode(0),
                testing::Eq("[static] printed\n[static] at exit\n"));
}

TEST(TerminateDeathTest, SaysWhatAndWhereThenAborts) {
    // The percent sign must come out as it is and not be read as a format.
    EXPECT_EXIT(velmar::core::diag::terminate("100% broken", "a/file", 76, "void f()"),
                testing::KilledBySignal(SIGABRT), "100% broken.*a/file:76.*void f\\(\\)");
}

}  // namespace
