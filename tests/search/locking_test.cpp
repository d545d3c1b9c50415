#include "g_dispatcher2/commands.hpp"
#include "g_dispatcher2/function_api.hpp"
#include "tests/search/running.hpp"
#include "tests/support/fake_module.hpp"
#include "tests/support/world.hpp"

namespace {

using testing::HasSubstr;

struct LockingTest : test::WorldTest {
    LockingTest() {
        write("a/f.g", "glock\nglock");
        write("b/f.g", "1");
        set_path("a:b");
    }

    static int locks(Gfh_GANTRO_fn const* of) { return of->get_LoadModule()->get_lock_count(); }
    std::string is_locked(std::vector<std::string> const& texts) {
        return test::printed(call(gdGIsLockedFcn, 0, texts)[0].get());
    }
};

TEST_F(LockingTest, OnlyTheLocksOfACodeFileDoNotAddUp) {
    Gfh_GANTRO_fn* const file = function("a/f.g");
    Gfh_GANTRO_fn* const other = (new test::FakeModule(dispatcher()))->add("other");
    for (auto* function : {file, other, file, other}) gdLockFunction(function);
    EXPECT_EQ(locks(file), 1);
    EXPECT_EQ(locks(other), 2);
    for (auto* function : {file, file, other}) gdUnlockFunction(function);
    EXPECT_EQ(locks(file), 0);
    EXPECT_EQ(locks(other), 1);
}

TEST_F(LockingTest, CurrentFunctionIsTheRunningScope) {
    gdLockCurrentFunction();
    EXPECT_FALSE(gdIsCurrentFunctionLocked());
    test::Running const running(function("b/f.g"));
    gdLockCurrentFunction();
    EXPECT_TRUE(gdIsCurrentFunctionLocked());
    EXPECT_EQ(locks(function("b/f.g")), 1);
    gdUnlockCurrentFunction();
    EXPECT_FALSE(gdIsCurrentFunctionLocked());
}

TEST_F(LockingTest, CommandsLockOnceAndUnlockByName) {
    EXPECT_EQ(run("gunlock('f')\ngislocked('f')"), "false") << "it was never loaded";
    run("f");
    EXPECT_EQ(locks(function("a/f.g")), 1);
    EXPECT_EQ(run("gislocked('f')\ngislocked('b/f')"), "true\nfalse");
    run("gunlock('f')\ngunlock('f')");
    EXPECT_EQ(locks(function("a/f.g")), 0);
}

TEST_F(LockingTest, FileThatLeftThePathIsStillFoundByName) {
    run("f");
    set_path("");
    EXPECT_EQ(is_locked({"f"}), "true");
    EXPECT_EQ(is_locked({"b/f"}), "false");
    call(gdGUnLockFcn, 0, {"a/f.g"});
    EXPECT_EQ(is_locked({"f"}), "false");
}

TEST_F(LockingTest, UnlockingWhatIsNoFileRaises) {
    for (std::string const name : {"missing", "disp"}) {
        EXPECT_EQ(is_locked({name}), "false");
        auto const error = error_of("gunlock('" + name + "')");
        EXPECT_EQ(error.id, "GANTRO:dispatcher:glockNotLocked");
        EXPECT_THAT(error.text, HasSubstr(name));
    }
}

TEST_F(LockingTest, WithoutAValidNameCommandsMeanTheirCaller) {
    std::pair<char const*, char const*> const rows[] = {
        {"glock", "GLOCK"}, {"gunlock('')", "GUNLOCK"}, {"gislocked('f>f')", "GISLOCKED"}};
    for (auto const& [statement, word] : rows) {
        EXPECT_EQ(error_of(statement).id, "GANTRO:dispatcher:glockContext");
        EXPECT_THAT(error_of(statement).text, HasSubstr(word));
    }

    test::Running const running(function("b/f.g"));
    call(gdGLockFcn, 0);
    EXPECT_EQ(is_locked({}), "true");
    EXPECT_EQ(is_locked({"*"}), "true");
    call(gdGUnLockFcn, 0, {" f"});
    EXPECT_EQ(is_locked({}), "false");
}

}  // namespace
