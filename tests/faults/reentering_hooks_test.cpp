// A host whose hooks change what the library is working on, for many seeded rounds.
//
// REENTERING_HOST_SEED and REENTERING_HOST_ROUNDS override the seed and the number of rounds, for
// long runs; REENTERING_HOST_TRACE writes each deed as it starts.
#include <cstdlib>
#include <string>

#include "tests/faults/reentering_host.hpp"

namespace {

using test::ReenteringHost;
using testing::IsEmpty;

constexpr std::uint32_t kSeed = 1105;
constexpr int kRounds = 2000;
/// The steady call is asked after this many rounds.
constexpr int kRoundsPerCheck = 25;

constexpr char kSteadyAnswer[] = "imported\nlocal\nprivate";

struct Variant {
    char const* name;
    ReenteringHost::Setup setup = {};
};

constexpr Variant kVariants[] = {
    {.name = "NoticePerHandle"},
    {.name = "BatchedNoticesWithoutStacks",
     .setup = {.host = {.stacks = false, .batched_notices = true}}},
    {.name = "Components", .setup = {.host = {}, .components = true}},
};

void PrintTo(Variant const& variant, std::ostream* out) { *out << variant.name; }

unsigned long FromEnvironment(char const* name, unsigned long fallback) {
    char const* const text = std::getenv(name);
    return text ? std::stoul(text) : fallback;
}

struct ReenteringHooks : testing::TestWithParam<Variant> {};

TEST_P(ReenteringHooks, LeaveNothingOpenOrStaleAndTouchNothingThatWent) {
    auto const seed = static_cast<std::uint32_t>(FromEnvironment("REENTERING_HOST_SEED", kSeed));
    auto const rounds = static_cast<int>(FromEnvironment("REENTERING_HOST_ROUNDS", kRounds));
    ReenteringHost host(GetParam().setup, seed);
    host.open();
    for (int round = 1; round <= rounds && !HasFailure(); ++round) {
        SCOPED_TRACE("seed " + std::to_string(seed) + ", round " + std::to_string(round));
        host.play_round();
        ASSERT_FALSE(host.stopped())
            << "The round called its hooks more than " << ReenteringHost::kMaxHookCalls
            << " times, and was stopped:" << host.history();
        EXPECT_THAT(host.left_open(), IsEmpty()) << host.history();
        if (round % kRoundsPerCheck == 0) {
            EXPECT_EQ(host.run_quietly("steady"), kSteadyAnswer) << host.history();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(, ReenteringHooks, testing::ValuesIn(kVariants));

}  // namespace
