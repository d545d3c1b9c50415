/*
 * Checks that state kept in a Context belongs to that context alone and is destroyed in a fixed
 * order. An ActiveContext makes a context current for its scope, and Slot and ServiceSlot then
 * find or create one record per type in it. The last test runs the platform's services on several
 * threads, each with its own context, and counts what comes back; only the log sink is shared by
 * them all.
 */
#include "platform/context/context.hpp"

#include <gmock/gmock.h>
#include <thread>

#include "platform/arrays/array_lists.hpp"
#include "platform/diagnostics/logger.hpp"
#include "platform/errors/raise.hpp"
#include "platform/events/event_manager.hpp"
#include "platform/text/convert.hpp"
#include "platform/usage/usage_data.hpp"

namespace {

using namespace velmar::jvr;

// The number serves only to make distinct types, since a slot is chosen by the type of its record.
// on_delete tells a test when the context destroys the record.
template <int>
struct Record {
    ~Record() {
        if (on_delete) on_delete();
    }
    std::function<void()> on_delete;
};

TEST(Context, EachHasItsOwnRecordsAndNoneHasNone) {
    Context first, second;
    ActiveContext const outer(&first);
    auto* const record = &Slot<Record<0>>::get();
    {
        // Scopes nest: the inner context hides the outer one and its end brings the outer one
        // back. find() only looks, whereas get() creates a missing record.
        ActiveContext const inner(&second);
        EXPECT_EQ(Slot<Record<0>>::find(), nullptr);
        EXPECT_NE(&Slot<Record<0>>::get(), record);
    }
    {
        // A null context hides the outer one as well, so find() gives null and get() has nowhere
        // to create a record and throws.
        ActiveContext const none(nullptr);
        EXPECT_EQ(Slot<Record<0>>::find(), nullptr);
        EXPECT_THROW(Slot<Record<0>>::get(), std::logic_error);
    }
    EXPECT_EQ(Slot<Record<0>>::find(), record);
}

TEST(Context, ClientsGoNewestFirstAndBeforeServicesEvenThoseMadeMeanwhile) {
    // Declared outside the block because the records append to it while the context is being
    // destroyed.
    std::string order;
    {
        Context context;
        ActiveContext const active(&context);
        ServiceSlot<Record<0>>::get().on_delete = [&] { order += "old service."; };
        Slot<Record<1>>::get().on_delete = [&] {
            // Runs during the destruction of the context, after active has already ended, yet the
            // slots still work. The record being destroyed can be found, the newer client is
            // already gone, and a service created now is destroyed first among the services.
            order += "old client, ";
            EXPECT_NE(Slot<Record<1>>::find(), nullptr);
            EXPECT_EQ(Slot<Record<2>>::find(), nullptr);
            ServiceSlot<Record<4>>::get().on_delete = [&] { order += "late service, "; };
        };
        Slot<Record<2>>::get().on_delete = [&] { order += "new client, "; };
        ServiceSlot<Record<3>>::get().on_delete = [&] { order += "new service, "; };
    }
    EXPECT_EQ(order, "new client, old client, late service, new service, old service.");
    EXPECT_FALSE(Detail<scope::Gvm>::isRequiredContextActive());
}

struct Ping : velmar::msg_svc::eventmgr::Event<Ping> {};

/// Uses the services in a context of its own; answers how much of what it sent came back.
int use_services(int rounds) {
    Context context;
    ActiveContext const active(&context);
    int heard = 0;
    ruvo::setSink([&](auto const&, auto const&) { ++heard; });
    matrix::setWarningHandler([&](auto const&, auto const&) { ++heard; });
    auto const events = gnutil::eventmgr::createLocalEventMgr();
    auto const subscription = events->subscribe<Ping>([&](Ping const&) { ++heard; });

    // Each round adds three to heard: the usage report, the warning and the event. The log line
    // goes to the sink of the whole process instead, and the broadcast arrives only because of the
    // flush.
    for (int i = 0; i < rounds; ++i) {
        velmar::core::log::Logger("threads").write(1, "line");
        ruvo::logFunctionUsage(tq::i18n::codecvt_ustring_to_string("UTF-8").convert(u"f"));
        gxWarningMsgId({"GANTRO:dispatcher", "nameConflict", {"f"}});
        events->notify(Ping(), velmar::msg_svc::eventmgr::DeliveryMode::Broadcast);
        events->flush();
        matrix::pushArrayListContext();
        gxCreateDoubleScalar(i);
        matrix::popArrayListContext({}, false);
    }
    return heard;
}

TEST(Context, ThreadsWithContextsOfTheirOwnDoNotHearEachOther) {
    constexpr int kThreads = 8;
    constexpr int kRounds = 50;
    // All threads add to this plain int, so the exact total relies on the logger calling its sink
    // for one record at a time.
    int lines = 0;
    velmar::core::log::ScopedSink const sink([&](auto const&) { ++lines; });
    {
        std::vector<std::jthread> threads;
        for (int i = 0; i < kThreads; ++i) {
            threads.emplace_back([&] { EXPECT_EQ(use_services(kRounds), 3 * kRounds); });
        }
    }
    EXPECT_EQ(lines, kThreads * kRounds);
}

}  // namespace
