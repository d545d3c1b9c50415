// A handle's going runs hooks of the host: the rebind notice as it leaves the public table, and the
// subscribers of its clear event. A class system that forgets a handle only when its clear event
// fires still answers it meanwhile. A lookup from such a hook answers it to the hook, and no record
// keeps it: a lookup afterwards answers as for a host that never answered the name with it. A
// registration of it from such a hook is refused.
#include <boost/signals2.hpp>
#include <string>
#include <vector>

#include "tests/support/scripted_host.hpp"

namespace {

/// How the class system answers "f" until the handle's clear event reaches it.
enum class Answer {
    Method,         // with its method
    PathCandidate,  // with its own candidate on the path
};

/// The hook of the handle's going that looks "f" up, or registers the handle as "f".
enum class Hook {
    RebindNotice,  // the host's notice that the handle leaves the public table
    ClearEvent,    // a subscriber of the handle's clear event, ahead of the class system's
    Registration,  // the same subscriber registers the handle
};

/// What the host deletes.
enum class Deletion { Handle, Module };

struct GoingCase {
    char const* name;
    char const* handle_name;
    Answer answer;
    Hook hook;
    Deletion deletion;
    char const* heard = "%fake";  ///< what the hook is answered

    friend void PrintTo(GoingCase const& c, std::ostream* out) { *out << c.name; }
};

/// A public handle in a module of its own, which the class system answers for "f", and a file
/// "a/f.g" on the path.
struct GoingHandleTest : test::ScriptedWorldTest, testing::WithParamInterface<GoingCase> {
    GoingHandleTest() {
        write("a/f.g", "'f'");
        set_path("a");
        classes->on_find_method = [this](ErrorRaiser&) -> Gfh_GANTRO_fn* {
            return GetParam().answer == Answer::Method ? answered : nullptr;
        };
        if (GetParam().answer == Answer::PathCandidate) classes->functions[index("f")] = answered;
        listen_for_rebinds();
        on_rebind = [this](Gfh_GANTRO_fn* function) {
            if (deleting && function == handle && GetParam().hook == Hook::RebindNotice)
                heard.push_back(file_of(lookup("f")));
        };
        handle->add_clear_event_subscriber([this] {
            if (GetParam().hook == Hook::ClearEvent) heard.push_back(file_of(lookup("f")));
            if (GetParam().hook == Hook::Registration) {
                heard.push_back(error_of([&] { dispatcher().add_Public(index("f"), handle); }).id);
            }
        });
        // The class system forgets the handle when it hears that it goes.
        handle->add_clear_event_subscriber([this] {
            answered = nullptr;
            classes->functions.clear();
        });
    }

    void delete_handle() {
        deleting = true;
        if (GetParam().deletion == Deletion::Module)
            delete module;
        else
            delete handle;
        deleting = false;
    }

    test::FakeModule* const module = new test::FakeModule(dispatcher());
    test::FakeFunction* const handle = module->add(GetParam().handle_name);
    Gfh_GANTRO_fn* answered = handle;
    bool deleting = false;
    std::vector<std::string> heard;
};

TEST_P(GoingHandleTest, IsAnsweredToItsHooksAndKeptByNone) {
    delete_handle();
    EXPECT_EQ(heard, std::vector<std::string>{GetParam().heard});
    EXPECT_EQ(file_of(lookup("f")), "a/f.g");
    EXPECT_EQ(file_of(lookup("f", nullptr, {"double"})), "a/f.g");
}

INSTANTIATE_TEST_SUITE_P(
    , GoingHandleTest,
    testing::Values(
        GoingCase{"RebindNotice", "method", Answer::Method, Hook::RebindNotice, Deletion::Handle},
        GoingCase{"ClearEvent", "method", Answer::Method, Hook::ClearEvent, Deletion::Module},
        GoingCase{"ClearEventUnderItsOwnName", "f", Answer::Method, Hook::ClearEvent,
                  Deletion::Module},
        GoingCase{"SearchPathRecord", "method", Answer::PathCandidate, Hook::ClearEvent,
                  Deletion::Module},
        GoingCase{"SearchPathRecordUnderItsOwnName", "f", Answer::PathCandidate, Hook::ClearEvent,
                  Deletion::Handle},
        GoingCase{"Registration", "method", Answer::Method, Hook::Registration, Deletion::Module,
                  "GANTRO:dispatcher:cannotRegisterFunction"},
        GoingCase{"RegistrationUnderItsOwnName", "f", Answer::Method, Hook::Registration,
                  Deletion::Handle, "GANTRO:dispatcher:cannotRegisterFunction"}),
    [](auto const& info) { return std::string(info.param.name); });

}  // namespace
