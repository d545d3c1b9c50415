#include <stdexcept>

#include "search/Gpathctx.hpp"
#include "tests/support/world.hpp"

namespace {

using namespace Brennvik::PathManagement;
using testing::ElementsAre;

/// The client of a path context of its own, which also hears of its failed events. It notes each
/// call, with the count at that moment.
struct PathContextTest : test::WorldTest, IPathNotificationClient {
    PathContextTest() {
        events->setExceptionHandler([this](std::exception_ptr) { calls.push_back("handed on"); });
    }

    void PathEventAdded(InvalidateReason reason) override {
        note(reason == PathChangeBegin ? "begin" : "end");
    }
    void PathEventAdded(InvalidateReason reason, IPathEntry const& entry) override {
        char const* const verb = reason == EntryAdded     ? "added "
                                 : reason == EntryRemoved ? "removed "
                                                          : "refreshed ";
        note(verb + test::narrow(entry.GetLocation().getName()));
    }
    void PrivateDirectoryAdded(IPathEntry const&) override { note("new private"); }
    void PathEventFailed(std::function<void()> const& send_rest) noexcept {
        calls.push_back("failed");
        if (wants_rest) send_rest();
    }

    void note(std::string const& call) {
        if (call == failing_call) throw std::runtime_error(call);
        calls.push_back(call + " @" + std::to_string(context.get_change_count()));
    }

    PathEntryPtr entry(std::string const& folder) {
        work.make_folder(folder);
        return GetPathEntryFactory()->CreateEntry(GetIRIFromString(upath(folder)));
    }

    Gdispatcher::EventMgrPtr events = gnutil::eventmgr::createLocalEventMgr();
    Gpathctx context{this, events, [this](auto const& send_rest) { PathEventFailed(send_rest); }};
    std::vector<std::string> calls;
    std::string failing_call;
    bool wants_rest = false;
};

TEST_F(PathContextTest, ChangeIsBracketedAndReorderedEntriesFollowItsEnd) {
    events->notify(PathWillBeChangedEvent({entry("a")}));
    events->notify(PathHasBeenChangedEvent({entry("b"), entry("b/private")}, {entry("c/private")}));

    EXPECT_THAT(
        calls, ElementsAre("begin @0", "removed a @0", "added b @1", "new private @1",
                           "added private @1", "end @1", "removed private @2", "added private @2"));
    EXPECT_EQ(context.get_change_count(), 2u);
}

TEST_F(PathContextTest, RefreshIsAChangeOfItsOwn) {
    events->notify(PathHasBeenRefreshedEvent({entry("a"), entry("b")}));

    EXPECT_THAT(calls, ElementsAre("begin @0", "refreshed a @0", "refreshed b @0", "end @0"));
    EXPECT_EQ(context.get_change_count(), 1u);
}

TEST_F(PathContextTest, FailedEventIsCountedOnceAndReportedBeforeItsErrorIsHandedOn) {
    PathHasBeenChangedEvent const event({entry("a"), entry("b")}, {entry("c")});

    failing_call = "added b";
    events->notify(event);
    EXPECT_THAT(std::exchange(calls, {}), ElementsAre("added a @0", "failed", "handed on"));

    failing_call = "removed c";
    wants_rest = true;
    events->notify(event);
    EXPECT_THAT(calls, ElementsAre("added a @1", "added b @1", "end @1", "failed", "added c @2",
                                   "handed on"));
    EXPECT_EQ(context.get_change_count(), 2u);
}

TEST_F(PathContextTest, ContextsAreNumberedAndStopListeningWhenTheyGo) {
    std::string const prefix = "dispatcher_";
    int const number = std::stoi(context.name() + prefix.size());
    EXPECT_EQ(Gpathctx(this, events).name(), prefix + std::to_string(number + 1));

    events->notify(PathWillBeChangedEvent({}));
    EXPECT_THAT(calls, ElementsAre("begin @0"));
}

TEST_F(PathContextTest, OnlyFoldersOnThePathHaveEntries) {
    PathEntryPtr const a = entry("a");
    PathEntryPtr const b = entry("b");
    set_path("a");

    EXPECT_EQ(context.GetPathEntryForDirIRI(a->GetLocation(), dispatcher()), a);
    EXPECT_EQ(context.GetPathEntryForDirIRI(b->GetLocation(), dispatcher()), nullptr);
}

}  // namespace
