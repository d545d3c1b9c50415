/*
 * Checks when looking up a product function from user code is recorded as usage. The fixture puts
 * `mine` in an ordinary folder and `shipped` under toolbox/lang, so that they stand for user and
 * product code. Lookups drive the decision, and the tests read its result from the `usage`
 * records, the log lines and the flags on the functions. The execution stack can suppress
 * recording, and both the stack and the usage sink can delete the function that was just found.
 */
#include "tests/support/scripted_host.hpp"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

struct UsageLoggingTest : test::WorldTest {
    UsageLoggingTest() {
        write("a/mine.g");
        root.write("toolbox/lang/shipped.g");
        set_path("a:" + root.path("toolbox/lang"));
        mine = lookup("mine")->as_gantro_fn();
        shipped = lookup("shipped")->as_gantro_fn();
    }

    static std::string name_of(Gfh_GANTRO_fn* function) {
        return function->getRUVOFullName(nullptr);
    }

    Gfh_GANTRO_fn* mine;
    Gfh_GANTRO_fn* shipped;
};

TEST_F(UsageLoggingTest, ProductFunctionCalledFromUserCodeIsRecordedOnce) {
    enable_log("ruvo_dispatcher", 1);
    mine->isBrennvikCode();
    shipped->isBrennvikCode();
    // Drops whatever the two questions above wrote, so the list at the end holds only lines from
    // the lookups.
    log.clear();
    lookup("shipped");
    // With the lookup above, six lookups leave four lines: without a caller the usage is skipped,
    // the first `shipped` from `mine` is logged, the second adds no line, `mine` is skipped twice,
    // and `missing` finds no function to weigh.
    for (auto name : {"shipped", "shipped", "mine", "mine", "missing"}) lookup(name, mine);

    ASSERT_EQ(usage.size(), 1u);
    EXPECT_EQ(usage[0].values.at("name"), name_of(shipped));
    EXPECT_TRUE(mine->isCalledFromUserCode());
    auto const line = [](std::string const& outcome, std::string const& caller,
                         Gfh_GANTRO_fn* callee) {
        return outcome + " logFunctionUsageMaybe(" + caller + ", " + name_of(callee) + ", 0)";
    };
    EXPECT_THAT(
        log,
        ElementsAre(line("skipped", "nullptr", shipped), line("logged", name_of(mine), shipped),
                    line("skipped", name_of(mine), mine), line("skipped", name_of(mine), mine)));
}

TEST_F(UsageLoggingTest, ProductCodeIsNeverUserCodeAndTheScopesAreOnlyInModeTwo) {
    lookup("disp", dispatcher().base_function);
    lookup("disp", dispatcher().empty_context_function);
    // The same lookup from the base function was not recorded before this and is recorded after
    // it. `shipped` as a caller does not count in this mode either.
    dispatcher().usage_logging_mode = 2;
    EXPECT_FALSE(lookup("disp", shipped)->as_gantro_fn()->isCalledFromUserCode());
    EXPECT_THAT(usage, IsEmpty());

    lookup("disp", dispatcher().base_function);
    EXPECT_EQ(usage.size(), 1u);
}

TEST_F(UsageLoggingTest, NothingIsExaminedUnlessAStackAllowsIt) {
    struct Suppressing : IQueryableExecutionStack {
        std::unique_ptr<IExecutionStackIterator> CreateIterator(Mode, int) const override {
            return nullptr;
        }
        bool SuppressesUsageLogging() const override { return true; }
    };
    dispatcher().execution_stack = std::make_shared<Suppressing>();
    lookup("shipped", mine);
    dispatcher().execution_stack = nullptr;
    lookup("shipped", mine);
    EXPECT_THAT(usage, IsEmpty());
    EXPECT_FALSE(shipped->isCalledFromUserCode());
}

TEST_F(UsageLoggingTest, FunctionThatUsageLoggingDeletesIsLookedUpAgain) {
    auto const hosts_stack = dispatcher().execution_stack;
    auto const stack = std::make_shared<test::AskingStack>();
    dispatcher().execution_stack = stack;
    enum Place { AskingTheStack, Recording };

    for (Place const place : {AskingTheStack, Recording}) {
        Gfh_GANTRO_fn* const found = lookup("shipped")->as_gantro_fn();
        bool deleted = false;
        std::function<void()> const once = [&] {
            if (!std::exchange(deleted, true)) delete found->get_LoadModule();
        };
        stack->asked = place == AskingTheStack ? once : nullptr;
        // The sink captures variables of this pass by reference, so it is replaced below before
        // they go out of scope.
        ruvo::setSink([&](auto const&, auto const&) {
            if (place == Recording) once();
        });

        Gfh_GANTRO_fn const* const answer = lookup("shipped", mine)->as_gantro_fn();
        EXPECT_TRUE(deleted) << place;
        EXPECT_THAT(file_of(answer), testing::EndsWith("toolbox/lang/shipped.g")) << place;
        // The deleted function had been examined. An unprocessed answer from the same file shows
        // that it was loaded anew.
        EXPECT_FALSE(answer->isRUVOProcessed()) << place;
        stack->asked = nullptr;
        ruvo::setSink([](auto const&, auto const&) {});
    }
    dispatcher().execution_stack = hosts_stack;
}

TEST_F(UsageLoggingTest, RootCoversItselfAndWhatLiesBelowIt) {
    auto const iri = [](std::u16string_view folder) {
        return velmar::storage::vfs::CanonicalAbsoluteIRI(
            Brennvik::PathManagement::GetIRIFromString(folder));
    };
    dispatcher().addRUVOableRoot(iri(u"/a/b"));
    for (auto folder : {u"/a/b", u"/a/b/c"})
        EXPECT_TRUE(dispatcher().isOrUnderRUVOableRoot(iri(folder)));
    // These are the parent, a sibling that shares only the leading letters, and a spelling that
    // differs in case.
    for (auto folder : {u"/a", u"/a/bc", u"/A/b"})
        EXPECT_FALSE(dispatcher().isOrUnderRUVOableRoot(iri(folder)));
}

}  // namespace
