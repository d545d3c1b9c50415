// A host may look up on behalf of a function that does not run, and delete that function's module,
// or the caller's wrong-case function, from a hook of the lookup. From then on the lookup answers
// as without what went, and reads it no more.
#include <string_view>
#include <utility>

#include "dispatcher/handle_watch.hpp"
#include "platform/components/components.hpp"
#include "tests/support/fake_module.hpp"
#include "tests/support/scripted_host.hpp"

namespace {

using testing::Contains;
using testing::EndsWith;

/// What the kind of ".x" files does before it makes a module.
std::function<void()> making_file;

/// `app/caller.g` imports the package `pkg`, which has a `g`, and has a private `Secret`;
/// `app/importer.g` imports `pkg.g` by its name. `shipped` is a function of the product's own,
/// which user code gets a usage record for.
struct GoneCallerTest : test::ScriptedWorldTest {
    GoneCallerTest() {
        write("app/caller.g", "import pkg.*\n1");
        write("app/importer.g", "import pkg.g\n1");
        write("app/private/Secret.g");
        write("path/+pkg/g.g");
        root.write("toolbox/lang/shipped.g");
        set_path("app:path:" + lang);
        caller = function("app/caller.g");
        caller->get_LoadModule()->load();
    }
    ~GoneCallerTest() override {
        Brennvik::GantroComponents::ComponentFeature::Set(false);
        forget_deeds();
    }

    /// The class system and the usage service do nothing of their own any more.
    void forget_deeds() {
        classes->on_find_method = nullptr;
        classes->on_find_method_by_name = nullptr;
        classes->on_recognize = nullptr;
        classes->on_dominant_type = nullptr;
        ruvo::setSink([](auto const&, auto const&) {});
    }

    /// Gives ".x" files a kind that runs `making_file` before it makes each module.
    void add_kind_of_x_files() {
        dispatcher().set_Constructor(
            intern(u".x"), 1, nullptr,
            [](Gdispatcher* dispatcher, char16_t const* path) -> Glm_file* {
                if (making_file) making_file();
                return new test::FakeFileModule(*dispatcher, path);
            });
    }

    /// The file of what the lookup answered, and for an error handle the error that it raises.
    std::string answer_of(Gfunction_handle* answer) {
        std::string const file = file_of(answer);
        if (file != "error") return file;
        return file + " " + error_of([&] { call(answer, 0); }).id;
    }

    /// Deletes the module of the loaded file whose path ends so.
    void delete_module_of(std::u16string_view ending) {
        for (Glm_GANTRO_fn* module : dispatcher().load_modules) {
            if (std::u16string_view(module->get_hFullPath()).ends_with(ending)) {
                delete module;
                return;
            }
        }
    }

    Gfh_GANTRO_fn* caller;
};

TEST_F(GoneCallerTest, LookupAnswersAsWithoutTheCallerOnceAHookDeletedIt) {
    enum class Hook { MethodSearch, ResolversMethodSearch, UsageRecord, UsageRecordOfBoth, Import };
    struct Road {
        char const* what;
        Hook hook;
        bool components;
        bool usage_logging;
        char const* name;
        char const* answer;  ///< the end of it
        char const* caller_file = "app/caller.g";
    } const roads[] = {
        {"own road", Hook::MethodSearch, false, true, "shipped", "toolbox/lang/shipped.g"},
        {"own road, the usage record", Hook::UsageRecord, false, true, "shipped",
         "toolbox/lang/shipped.g"},
        {"own road, the usage record of the callee too", Hook::UsageRecordOfBoth, false, true,
         "shipped", "toolbox/lang/shipped.g"},
        // Without the caller, its package import rewrites nothing.
        {"resolver", Hook::ResolversMethodSearch, true, false, "g",
         "error GANTRO:UndefinedFunction"},
        {"resolver, then usage logging", Hook::ResolversMethodSearch, true, true, "shipped",
         "toolbox/lang/shipped.g"},
        // The class system asked of an import; usage logging then reads the caller no more.
        {"own road, the wildcard import", Hook::Import, false, true, "shipped",
         "toolbox/lang/shipped.g"},
        {"own road, the import by name", Hook::Import, false, true, "g",
         "error GANTRO:UndefinedFunction", "app/importer.g"},
    };
    enable_log("ruvo_dispatcher", 1);
    auto const hosts_stack = dispatcher().execution_stack;
    for (Road const& road : roads) {
        SCOPED_TRACE(road.what);
        caller = function(road.caller_file);
        caller->get_LoadModule()->load();
        // Each road starts with a function that user code never called and a miss in the cache.
        forget_deeds();
        Gfh_GANTRO_fn* const shipped = lookup("shipped")->as_gantro_fn();
        shipped->setRUVOProcessed(false);
        shipped->setCalledFromUserCode(false);
        for (auto const& name : {"shipped", "g"})
            dispatcher().cache_invalidate(index(name), Gdispatcher::Silent);
        bool deleted = false;
        auto const deed = [&](Hook hook) {
            if (hook != road.hook || std::exchange(deleted, true)) return;
            if (hook == Hook::UsageRecordOfBoth) delete_module_of(u"/shipped.g");
            delete caller->get_LoadModule();
        };
        classes->on_find_method = [&](ErrorRaiser&) -> Gfh_GANTRO_fn* {
            deed(Hook::MethodSearch);
            return nullptr;
        };
        classes->on_find_method_by_name = [&] { deed(Hook::ResolversMethodSearch); };
        if (road.hook == Hook::Import) {
            classes->on_recognize = [&](std::string_view) {
                deed(Hook::Import);
                return false;
            };
        }
        ruvo::setSink([&](auto const&, auto const&) {
            deed(Hook::UsageRecord);
            deed(Hook::UsageRecordOfBoth);
        });
        dispatcher().execution_stack = road.usage_logging ? hosts_stack : nullptr;
        Brennvik::GantroComponents::ComponentFeature::Set(road.components);
        log.clear();

        Gfunction_handle* const answer = lookup(road.name, caller);
        Brennvik::GantroComponents::ComponentFeature::Set(false);
        EXPECT_TRUE(deleted);
        EXPECT_THAT(answer_of(answer), EndsWith(road.answer));
        Gfh_GANTRO_fn* const callee = answer->as_gantro_fn();
        if (road.hook == Hook::UsageRecord) {
            // Recorded for a caller that was there; the trace no longer names it.
            EXPECT_THAT(log, Contains(EndsWith("logged logFunctionUsageMaybe(nullptr, " +
                                               callee->getRUVOFullName(nullptr) + ", 0)")));
        } else if (callee && road.hook != Hook::UsageRecordOfBoth) {
            EXPECT_FALSE(callee->isCalledFromUserCode());
        }
    }
    dispatcher().execution_stack = hosts_stack;
    forget_deeds();
}

TEST_F(GoneCallerTest, NestedUsageLoggingGoesOnWithoutTheCallerThatItsStackDeleted) {
    write("path/outer.g");
    refresh();
    auto const hosts_stack = dispatcher().execution_stack;
    auto const stack = std::make_shared<test::AskingStack>();
    dispatcher().execution_stack = stack;
    // The outer lookup's stack looks the product's function up for the caller, and the stack of
    // that lookup deletes the caller.
    int depth = 0;
    Gfunction_handle* inner = nullptr;
    stack->asked = [&] {
        int const asked = ++depth;
        if (asked == 1) inner = lookup("shipped", caller);
        if (asked == 2) delete caller->get_LoadModule();
    };

    EXPECT_EQ(file_of(lookup("outer")), "path/outer.g");
    EXPECT_EQ(depth, 2);
    EXPECT_THAT(file_of(inner), EndsWith("toolbox/lang/shipped.g"));
    EXPECT_FALSE(inner->as_gantro_fn()->isCalledFromUserCode());
    EXPECT_TRUE(usage.empty());
    dispatcher().execution_stack = hosts_stack;
}

TEST_F(GoneCallerTest, WrongCaseFunctionOrCallerThatTheWildcardImportDeletesIsNotRead) {
    enum class Hook { Recognize, DominantType, MethodSearch };
    enum class Deletes { Secret, SecretEveryTime, Caller };
    struct Case {
        Hook hook;
        Deletes deletes;
        Gdispatcher::CaseMismatchStrategy strategy;
        char const* answer;
    } const cases[] = {
        // The private file is still there: the lookup starts again and answers as one made right
        // after, from the module that the private table makes for it anew.
        {Hook::Recognize, Deletes::Secret, Gdispatcher::Throw,
         "thrown GANTRO:dispatcher:InexactCaseMatch"},
        {Hook::Recognize, Deletes::Secret, Gdispatcher::Accept, "app/private/Secret.g"},
        {Hook::Recognize, Deletes::Secret, Gdispatcher::Defer,
         "error GANTRO:dispatcher:InexactCaseMatch"},
        {Hook::DominantType, Deletes::Secret, Gdispatcher::Throw,
         "thrown GANTRO:dispatcher:InexactCaseMatch"},
        {Hook::DominantType, Deletes::Secret, Gdispatcher::Accept, "app/private/Secret.g"},
        {Hook::DominantType, Deletes::Secret, Gdispatcher::Defer,
         "error GANTRO:dispatcher:InexactCaseMatch"},
        {Hook::MethodSearch, Deletes::Secret, Gdispatcher::Throw,
         "thrown GANTRO:dispatcher:InexactCaseMatch"},
        {Hook::MethodSearch, Deletes::Secret, Gdispatcher::Accept, "app/private/Secret.g"},
        {Hook::MethodSearch, Deletes::Secret, Gdispatcher::Defer,
         "error GANTRO:dispatcher:InexactCaseMatch"},
        // Past the bound the lookup answers with what lives.
        {Hook::Recognize, Deletes::SecretEveryTime, Gdispatcher::Throw,
         "error GANTRO:UndefinedFunction"},
        {Hook::DominantType, Deletes::SecretEveryTime, Gdispatcher::Accept,
         "error GANTRO:UndefinedFunction"},
        {Hook::MethodSearch, Deletes::SecretEveryTime, Gdispatcher::Defer,
         "error GANTRO:UndefinedFunction"},
        // The private function lives on and is answered; the usage logging has no caller.
        {Hook::Recognize, Deletes::Caller, Gdispatcher::Accept, "app/private/Secret.g"},
        {Hook::DominantType, Deletes::Caller, Gdispatcher::Accept, "app/private/Secret.g"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.hook) << " "
                                        << static_cast<int>(c.deletes) << " " << c.strategy);
        forget_deeds();
        caller = function("app/caller.g");
        caller->get_LoadModule()->load();
        int deletions = 0;
        auto const deed = [&](Hook hook) {
            if (hook != c.hook || (deletions > 0 && c.deletes != Deletes::SecretEveryTime)) return;
            ++deletions;
            if (c.deletes == Deletes::Caller) {
                delete caller->get_LoadModule();
            } else {
                delete function("app/private/Secret.g")->get_LoadModule();
            }
        };
        classes->on_recognize = [&](std::string_view) {
            deed(Hook::Recognize);
            return false;
        };
        classes->on_dominant_type = [&] { deed(Hook::DominantType); };
        classes->on_find_method = [&](ErrorRaiser&) -> Gfh_GANTRO_fn* {
            deed(Hook::MethodSearch);
            return nullptr;
        };
        Gfunction_handle* answer = nullptr;
        auto const outcome = [&] {
            host::Diagnostic const thrown =
                error_of([&] { answer = lookup("secret", caller, {"double"}, c.strategy); });
            return thrown.id.empty() ? answer_of(answer) : "thrown " + thrown.id;
        };

        EXPECT_EQ(outcome(), c.answer);
        EXPECT_GE(deletions, 1);
        EXPECT_LE(deletions, static_cast<int>(kMaxRestartsAfterLoss) + 1);
        if (Gfh_GANTRO_fn* const callee = answer ? answer->as_gantro_fn() : nullptr) {
            EXPECT_EQ(callee->isCalledFromUserCode(), c.deletes != Deletes::Caller);
        }
        if (c.deletes == Deletes::Secret) {
            // A lookup right after answers the same, the same handle where it accepts one.
            Gfunction_handle* const first = std::exchange(answer, nullptr);
            forget_deeds();
            EXPECT_EQ(outcome(), c.answer);
            if (c.strategy == Gdispatcher::Accept) {
                EXPECT_EQ(answer, first);
            }
        }
    }
    forget_deeds();
}

TEST_F(GoneCallerTest, AHitAnswersAsWithoutTheCallerThatAHookDeleted) {
    enum class Hook { PrivateTableFill, DominantType, UsageQuestion };
    add_kind_of_x_files();
    auto const hosts_stack = dispatcher().execution_stack;
    auto const stack = std::make_shared<test::AskingStack>();
    dispatcher().execution_stack = stack;
    for (Hook const hook : {Hook::PrivateTableFill, Hook::DominantType, Hook::UsageQuestion}) {
        SCOPED_TRACE(static_cast<int>(hook));
        caller = function("app/caller.g");
        caller->get_LoadModule()->load();
        // The product's function is cached, and user code has not called it yet.
        Gfh_GANTRO_fn* const shipped = lookup("shipped", caller, {"double"})->as_gantro_fn();
        shipped->setRUVOProcessed(false);
        shipped->setCalledFromUserCode(false);
        int const misses = classes->method_searches;
        if (hook == Hook::PrivateTableFill) {
            // The table of the caller's private folder is filled again at the next lookup.
            write("app/private/made.x");
            refresh();
        }
        bool deleted = false;
        auto const deed = [&](Hook asked) {
            if (asked == hook && !std::exchange(deleted, true)) delete caller->get_LoadModule();
        };
        making_file = [&] { deed(Hook::PrivateTableFill); };
        classes->on_dominant_type = [&] { deed(Hook::DominantType); };
        stack->asked = [&] { deed(Hook::UsageQuestion); };

        usage.clear();
        Gfunction_handle* const answer = lookup("shipped", caller, {"double"});
        making_file = nullptr;
        classes->on_dominant_type = nullptr;
        stack->asked = nullptr;
        EXPECT_TRUE(deleted);
        EXPECT_EQ(classes->method_searches, misses);
        EXPECT_EQ(answer, shipped);
        EXPECT_FALSE(shipped->isCalledFromUserCode());
        EXPECT_TRUE(usage.empty());
    }
    dispatcher().execution_stack = hosts_stack;
}

/// A host's caller whose own function of a name is a package function, whose file is made as the
/// lookup weighs its letter case.
struct RedirectingCaller : test::FakeFunction {
    RedirectingCaller(Gdispatcher& dispatcher, int funcidx, test::FakeRedirect* own)
        : FakeFunction(new test::FakeModule(dispatcher), funcidx), own(own) {}
    Gfh_GANTRO_fn* get_hidden(int funcidx) const override {
        return own && funcidx == own->get_funcidx() ? own : nullptr;
    }
    test::FakeRedirect* own;
};

TEST_F(GoneCallerTest, OwnFunctionThatGoesAsItsLetterCaseIsWeighedIsNotAnswered) {
    add_kind_of_x_files();
    write("elsewhere/+p/f.x");
    write("path/f.g");
    refresh();
    auto* const redirect = new test::FakeRedirect(dispatcher(), index("f"));
    redirect->method.full_path = upath("elsewhere/+p/f.x");
    auto* const own_caller = new RedirectingCaller(dispatcher(), index("caller"), redirect);
    making_file = [&] { delete std::exchange(own_caller->own, nullptr)->get_LoadModule(); };

    EXPECT_EQ(file_of(lookup("f", own_caller)), "path/f.g");
    making_file = nullptr;
    EXPECT_EQ(own_caller->own, nullptr);  // the kind was asked
}

/// A file's module that deletes itself, with its functions, once it is loaded.
struct ModuleGoneOnceLoaded : test::FakeFileModule {
    using FakeFileModule::FakeFileModule;
    void load_file() override { request_post_load(); }
    void PostLoadFcn() override { delete this; }
};

TEST_F(GoneCallerTest, CallerWhoseScopeLoadsItsModuleThatThenGoesIsNotReadAgain) {
    for (bool const all : {false, true}) {
        SCOPED_TRACE(all);
        Gfh_GANTRO_fn* const gone =
            (new ModuleGoneOnceLoaded(dispatcher(), upath("app/gone.g")))->main;
        if (all) {
            std::vector<Gfh_GANTRO_fn*> handles;
            std::vector<char16_t const*> paths;
            gone->get_hiddens(index("Secret"), handles, paths);
            EXPECT_TRUE(handles.empty());
        } else {
            EXPECT_THAT(file_of(lookup("shipped", gone)), EndsWith("toolbox/lang/shipped.g"));
        }
    }
}

}  // namespace
