/*
 * Checks how an event manager delivers: at once to its own subscribers, or as a broadcast that
 * waits for a flush and reaches the managers of the same context. Handlers append their name and
 * the event's text to heard, so one string shows who heard what and in which order. A subscription
 * lasts as long as its ScopedConnection.
 */
#include <gmock/gmock.h>

#include "platform/context/context.hpp"
#include "platform/errors/raise.hpp"
#include "platform/events/event_manager.hpp"

namespace {

using namespace velmar::msg_svc::eventmgr;
using gnutil::eventmgr::createLocalEventMgr;

struct Note : Event<Note> {
    explicit Note(std::string note_text) : text(std::move(note_text)) {}
    std::string text;
};
struct Other : Event<Other> {};

struct EventsTest : testing::Test {
    ScopedConnection listen(EventMgr& manager, std::string name) {
        return manager.subscribe<Note>(
            [this, name](Note const& note) { heard += name + note.text; });
    }

    velmar::jvr::Context context;
    // Has to come before events, since a manager is created in the context that is active at that
    // moment.
    velmar::jvr::ActiveContext active{&context};
    boost::shared_ptr<EventMgr> events = createLocalEventMgr();
    std::string heard;
};

TEST_F(EventsTest, SubscribersOfTheKindHearInOrderWhileSubscribed) {
    auto a = listen(*events, "a");
    auto const b = listen(*events, "b");
    events->notify(Note("1"));
    events->notify(Other());
    // The new subscription ends the one held in a. It joins behind b, so the second note is heard
    // as "b2c2" and not "c2b2".
    a = listen(*events, "c");
    events->notify(Note("2"));

    EXPECT_EQ(heard, "a1b1b2c2");
}

TEST_F(EventsTest, AHandlerMayEndSubscriptionsAndTheManager) {
    ScopedConnection self, next;
    // The first handler ends its own subscription, then the next one before its turn, and finally
    // drops the manager that is still delivering. The last handler must be called all the same,
    // and the connections must outlive the manager without harm.
    self = events->subscribe<Note>([&](Note const&) {
        self.disconnect();
        next.disconnect();
        events.reset();
    });
    next = listen(*events, "a");
    auto const last = listen(*events, "b");

    events->notify(Note("1"));

    EXPECT_EQ(heard, "b1");
}

TEST_F(EventsTest, AFailingHandlerStopsNeitherPublisherNorOtherHandlers) {
    auto const failing = events->subscribe<Note>([](auto&) { throw std::runtime_error("broken"); });
    auto const next = listen(*events, "a");
    std::vector<std::u16string> warnings;
    matrix::setWarningHandler([&](auto const&, auto const& text) { warnings.push_back(text); });

    events->notify(Note("1"));
    // Until now the failure became a warning. With an exception handler set it goes there instead,
    // which is why only one warning is expected.
    events->setExceptionHandler([&](std::exception_ptr) { heard += "!"; });
    events->notify(Note("2"));

    EXPECT_EQ(heard, "a1!a2");
    EXPECT_THAT(warnings, testing::ElementsAre(u"The handler of an event failed: broken"));
}

TEST_F(EventsTest, ABroadcastWaitsForTheFlushAndStaysInItsContext) {
    velmar::jvr::Context other_context;
    // Created while the other context is active, so it belongs there, although it is used after
    // that scope has ended.
    auto const foreign = [&] {
        velmar::jvr::ActiveContext const other(&other_context);
        return createLocalEventMgr();
    }();
    auto const a = listen(*events, "a");
    auto const b = listen(*foreign, "b");
    auto const sender = createLocalEventMgr();

    // Without Broadcast only the sender's own subscribers would hear it, and there are none.
    sender->notify(Note("0"));
    sender->notify(Note("1"), DeliveryMode::Broadcast);
    sender->notify(Note("2"), DeliveryMode::Broadcast);
    EXPECT_EQ(heard, "");
    sender->flush();
    // The first flush empties the queue, so the second must not deliver again.
    sender->flush();

    EXPECT_EQ(heard, "a1a2");
}

}  // namespace
