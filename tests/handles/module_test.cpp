/*
 * Follows a module through loading, locking, clearing and deletion, and checks what its listeners
 * and clients hear of it. The tests script the fake module through `on_load` and `on_unload` and
 * log the notices in `events`, so that their order counts as well as their number. Errors take two
 * ways: one from a load, an unload or a clear reaches the caller, while one raised by a notice of
 * a deletion goes to the event manager and the deletion carries on.
 */
#include <boost/signals2/connection.hpp>
#include <boost/signals2/slot.hpp>

#include "g_dispatcher2/Glm_LoadModuleClient.hpp"
#include "platform/settings/interrupts.hpp"
#include "tests/handles/fixture.hpp"

namespace test {
namespace {

struct Listener : IGlmUnloadEventListener {
    explicit Listener(std::function<void(std::string const&)> hear) : hear(std::move(hear)) {}
    void lmUnloaded() override { hear("unloaded"); }
    void lmReleased() override { hear("released"); }

    std::function<void(std::string const&)> hear;
};

struct ModuleTest : HandleTest {
    // Callers may drop the result: the module shares ownership of a listener that it was given, so
    // the listener lives on.
    std::shared_ptr<Listener> listen(std::string const& name) {
        auto listener = std::make_shared<Listener>(
            [this, name](std::string const& notice) { events.push_back(name + " " + notice); });
        module->addListener(listener.get());
        return listener;
    }
};

TEST_F(ModuleTest, LoadsOnceWithInterruptsOffAndThenRunsTheRequestedHook) {
    struct Hooked : FakeModule {
        using FakeModule::FakeModule;
        using FakeModule::request_post_load;
        // Adds one only if the module already counts as loaded, so a hook that ran too early would
        // leave the sum at 0.
        void PostLoadFcn() override { post_loads += is_loaded(); }
        int post_loads = 0;
    };
    auto* hooked = new Hooked(dispatcher());
    hooked->on_load = [&] {
        EXPECT_TRUE(hooked->is_loading());
        EXPECT_EQ(ktInterruptMode::current(), ktInterruptMode::off);
        // Asked for during the first load only. The second load must not run the hook again, hence
        // one `post_loads` after two loads.
        if (hooked->loads == 1) hooked->request_post_load();
    };
    hooked->load();
    hooked->load();
    EXPECT_EQ(hooked->loads, 1);

    hooked->clear();
    hooked->load();
    EXPECT_EQ(hooked->post_loads, 1);
    EXPECT_EQ(ktInterruptMode::current(), ktInterruptMode::on);
}

TEST_F(ModuleTest, AFailedLoadIsUndoneAndItsErrorPassesOn) {
    listen("a");
    // Loading again from inside the load raises the recursion error, which then makes the outer
    // load fail as well.
    module->on_load = [&] { module->load(); };
    module->on_unload = note("unload");
    auto const error = error_of([&] { module->load(); });
    EXPECT_EQ(error.id, "GANTRO:dispatcher:recursiveLoading");
    EXPECT_THAT(error.text, HasSubstr("/m/f.x"));
    // A failed load is undone like a normal unload: the listeners hear first, then the unload hook
    // runs.
    EXPECT_THAT(events, ElementsAre("a unloaded", "unload"));
    EXPECT_FALSE(module->is_loaded() || module->is_loading());
}

TEST_F(ModuleTest, AFailedLoadThatCannotBeUndoneStillDoesNotCountAsLoaded) {
    module->on_load = raises("test:load");
    module->on_unload = raises("test:unload");
    // The error of the load is the one passed on; the one from undoing it does not replace it.
    EXPECT_EQ(error_of([&] { module->load(); }).id, "test:load");
    EXPECT_FALSE(module->is_loaded());
}

TEST_F(ModuleTest, UnloadRunsOnceUnderItsOwnDispatcherAndMayBeRepeatedAfterAnError) {
    module->load();
    module->on_unload = raises("test:unload");
    EXPECT_EQ(error_of([&] { module->unload(); }).id, "test:unload");

    module->on_unload = [&] {
        EXPECT_EQ(Gdispatcher::getDispatcher(), module->get_dispatcher());
        // A nested unload does nothing, so the hook does not call itself without end.
        module->unload();
    };
    // With no current dispatcher, the unload has to set the module's own for the hook and put the
    // null back afterwards.
    Gdispatcher::setDispatcher(static_cast<Gdispatcher*>(nullptr));
    module->unload();
    module->unload();
    // One failed and one successful run. The failed one left the module loaded, so it could be
    // repeated; the last call found nothing to unload.
    EXPECT_EQ(module->unloads, 2);
    EXPECT_EQ(Gdispatcher::getDispatcher(), nullptr);
    Gdispatcher::setDispatcher(module->get_dispatcher());
}

TEST_F(ModuleTest, ALockRefusesAClearButOnlyDelaysOneThatIsPending) {
    module->load();
    module->increment_lock_count();
    // A clear that a lock refuses is forgotten: releasing the lock leaves the module loaded.
    EXPECT_FALSE(module->clear());
    module->decrement_lock_count();
    EXPECT_TRUE(module->is_loaded());

    module->increment_use_count();
    // A clear refused because of use stays pending. The lock taken next holds it back when the use
    // ends, and releasing that lock finally unloads the module.
    EXPECT_FALSE(module->clear());
    module->increment_lock_count();
    module->decrement_use_count();
    EXPECT_TRUE(module->is_loaded());
    module->decrement_lock_count();
    EXPECT_FALSE(module->is_loaded());

    call(f, 0);
    EXPECT_TRUE(module->is_loaded());
}

TEST_F(ModuleTest, ListenersHearOnceNewestFirst) {
    auto const a = listen("a");
    module->removeListener(listen("withdrawn").get());
    listen("b");
    // Adding a listener again changes nothing: `a` is heard once and still counts as older than
    // `b`.
    module->addListener(a.get());
    // Lives on the stack without a `shared_ptr`, so the module cannot share its ownership and
    // refuses it.
    Listener unshared({});
    EXPECT_THROW(module->addListener(&unshared), std::bad_weak_ptr);

    // Two rounds give only one notice per listener, as the first unload uses the registrations up.
    for (int round = 0; round < 2; ++round) {
        module->load();
        module->clear();
    }
    EXPECT_THAT(events, ElementsAre("b unloaded", "a unloaded"));
}

TEST_F(ModuleTest, AListenerThatFailsKeepsTheNoticeFromNoOther) {
    // Registered before the two listeners, so it hears last. That it has let go of the module
    // shows that both failures were passed over.
    Glm_LoadModuleClient const client(module);
    listen("second")->hear = raises("test:second");
    listen("first")->hear = raises("test:first");
    module->load();
    EXPECT_EQ(error_of([&] { module->clear(); }).id, "test:first");
    EXPECT_EQ(client.get_LoadModule(), nullptr);
}

TEST_F(ModuleTest, DeletionTakesTheHandlesLastFirstAndThenTellsTheListeners) {
    struct Notification : gdPathNotification {
        void function_delete_notification(Gfh_GANTRO_fn* function) override {
            events->push_back(function->get_hfuncname());
        }
        std::vector<std::string>* events;
    };
    auto* notification = new Notification;
    notification->events = &events;
    dispatcher().takeOwnershipOfPathNotification(notification);
    module->add("first");
    auto* middle = module->add("middle");
    module->add("last");
    // A handle deleted by itself leaves the module's list, so the module's deletion does not
    // report it again.
    delete middle;
    // Erasing a handle that this module does not list must leave the list as it is.
    module->erase_FunctionHandle(dispatcher().base_function);
    listen("a");

    delete module;
    EXPECT_THAT(events, ElementsAre("last", "first", "f", "a released"));
    EXPECT_FALSE(is_listed(module));
}

/// Who hears of a deletion, and what deletes: the host, or the dispatcher's teardown.
struct Deletion {
    char const* name;
    bool of_module;  // the module's release listeners, or else `f`'s clear-event subscribers
    bool at_teardown;
};

constexpr Deletion kDeletions[] = {
    {.name = "ModuleThatTheHostDeletes", .of_module = true, .at_teardown = false},
    {.name = "ModuleAtTeardown", .of_module = true, .at_teardown = true},
    {.name = "HandleThatTheHostDeletes", .of_module = false, .at_teardown = false},
    {.name = "HandleAtTeardown", .of_module = false, .at_teardown = true},
};

// Lets a failing case be shown by its name instead of by its raw bytes.
void PrintTo(Deletion const& deletion, std::ostream* out) { *out << deletion.name; }

/// The first two that hear of the deletion fail, and a third hears after them.
struct FailingNoticeTest : ModuleTest, testing::WithParamInterface<Deletion> {
    FailingNoticeTest() {
        interpreter().services().events->setExceptionHandler([this](std::exception_ptr error) {
            handed_on.push_back(error_of([&] { std::rethrow_exception(error); }).id);
        });
        if (GetParam().of_module) {
            listen("last");  // listeners hear newest first
            listen("second")->hear = raises("test:second");
            listen("first")->hear = raises("test:first");
        } else {
            // Subscribers hear in the order in which they were added, unlike listeners, so the
            // failing ones go first here.
            for (char const* id : {"test:first", "test:second"}) {
                f->add_clear_event_subscriber(std::function<void()>(raises(id)));
            }
            f->add_clear_event_subscriber(std::function<void()>(note("last released")));
        }
    }

    std::vector<std::string> handed_on;
};

TEST_P(FailingNoticeTest, GoesToTheEventManagerAndKeepsTheDeletionAndTheOtherNotices) {
    if (GetParam().at_teardown) {
        // The fixture's destructor calls `stop` again, so stopping twice has to work.
        stop();
    } else if (GetParam().of_module) {
        delete module;
        EXPECT_FALSE(is_listed(module));
    } else {
        delete f;
        EXPECT_THAT(module->get_FunctionHandles(), IsEmpty());
    }
    // Both errors arrive here in the order of the notices, and neither reaches the code that
    // deletes.
    EXPECT_THAT(handed_on, ElementsAre("test:first", "test:second"));
    EXPECT_THAT(events, ElementsAre("last released"));
}

INSTANTIATE_TEST_SUITE_P(, FailingNoticeTest, testing::ValuesIn(kDeletions));

TEST_F(ModuleTest, AHandleListedTwiceLosesItsFirstEntry) {
    Gfh_GANTRO_fn* const f = module->get_FunctionHandle();
    Gfh_GANTRO_fn* const g = module->add("g");
    module->add_FunctionHandle(f);

    // The list is f, g, f at this point; only the first match goes, which leaves g, f.
    module->erase_FunctionHandle(f);
    EXPECT_THAT(module->get_FunctionHandles(), ElementsAre(g, f));
}

TEST_F(ModuleTest, AModuleWithoutAspectsCannotNameItsFunction) {
    EXPECT_DEATH(new FakeFunction(module, 0), "should never reach");
}

TEST_F(ModuleTest, ProductCodeLiesUnderARootOrHasTheMakersPrefix) {
    write("own/f.g");
    root.write("toolbox/t/f.g");
    enable_log("ruvo_dispatcher", 1);
    auto* users = new FakeModule(dispatcher(), upath("own/f.g"));

    EXPECT_FALSE(users->isBrennvikCode());
    dispatcher().addRUVOableRoot(users->get_fullPathIRI()->getParent());
    // The first answer is kept, so the new root does not change it and the log gains no second
    // entry. A new module for the same file, below, does see the root.
    EXPECT_FALSE(users->isBrennvikCode());
    EXPECT_THAT(log, ElementsAre("Calling isBrennvikCode() on " + path("own/f.g")));

    // A path counts if its file exists under a known root; a name that is no such path counts by
    // its prefix, where upper and lower case differ.
    for (auto const& [file, expected] :
         std::map<std::u16string, bool>{{upath("own/f.g"), true},
                                        {root.upath("toolbox/t/f.g"), true},
                                        {root.upath("toolbox/t/missing.g"), false},
                                        {u"com.brennvik.lang", true},
                                        {u"com.Brennvik.lang", false},
                                        {u"%none", false}})
        EXPECT_EQ((new FakeModule(dispatcher(), file))->isBrennvikCode(), expected) << narrow(file);
    EXPECT_FALSE((new Glm_GANTRO_fn_impl(&dispatcher(), nullptr))->isBrennvikCode());
}

TEST_F(ModuleTest, ALocationIsSoughtUntilItIsFoundAndThenKept) {
    auto* late = new FakeModule(dispatcher(), upath("a/../a/f.g"));
    // A failed search is not kept, so the location can still be found once the file exists.
    EXPECT_FALSE(late->get_fullPathIRI());
    EXPECT_FALSE(late->get_dirIRI());

    write("a/f.g");
    ASSERT_TRUE(late->get_dirIRI());
    // The folder was found before this, and one success settles the full path too, although that
    // is first asked for again after the file is gone.
    remove("a");
    EXPECT_EQ(narrow(late->get_dirIRI()->getPath()), path("a"));
    EXPECT_EQ(narrow(late->get_fullPathIRI()->getPath()), path("a/f.g"));
}

TEST_F(ModuleTest, AClientFollowsOnlyItsLatestModuleUntilThatUnloadsOrGoes) {
    auto* other = new FakeModule(dispatcher());
    Glm_LoadModuleClient client(module);
    // Registering another module ends the tie to the first, whose unloading below must not reset
    // the client.
    client.registerLoadModule(other);
    module->load();
    module->clear();
    EXPECT_EQ(client.get_LoadModule(), other);
    delete other;
    EXPECT_EQ(client.get_LoadModule(), nullptr);

    client.registerLoadModule(module);
    module->load();
    module->clear();
    EXPECT_EQ(client.get_LoadModule(), nullptr);
}

TEST_F(ModuleTest, AClientMayGoWhileTheNoticesAreBeingSent) {
    auto client = std::make_unique<Glm_LoadModuleClient>(module);
    // Added after the client, so it hears first and destroys the client before its turn. The
    // module must then skip that client instead of calling a destroyed object.
    listen("killer")->hear = [&](auto&) { client.reset(); };
    module->load();
    module->clear();
    EXPECT_EQ(client, nullptr);
}

}  // namespace
}  // namespace test
