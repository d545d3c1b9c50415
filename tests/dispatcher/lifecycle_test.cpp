/*
 * Follows dispatchers from construction through configuration to teardown, and checks what each
 * stage sets up, which dispatcher is current meanwhile, and what is left afterwards. The fixture
 * builds them in two steps: constructed() yields a bare one, and configured() adds scopes and
 * builtins, which also makes it current if the active context has none. witness() plants a loaded
 * module whose unload records whether its owner was current at that moment. CountingClasses sets
 * attaches against detaches, so zero means that no dispatcher is left attached. Since the current
 * dispatcher depends on the active Context, several tests switch contexts with ActiveContext.
 */
#include <map>

#include "tests/support/scripted_host.hpp"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using velmar::jvr::ActiveContext;
using velmar::jvr::Context;

/// Counts the dispatchers that have come and not yet gone, and holds on to none.
struct CountingClasses : host::ClassSystem {
    void AttachDispatcher(Gdispatcher*) override {
        // Counts before it may throw, so a refused attach leaves the count at 1 and the failing
        // constructor still has to detach to bring it back to 0.
        ++attached;
        if (std::exchange(refuse_once, false)) throw std::runtime_error("refused");
    }
    void DetachDispatcher() override { --attached; }

    int attached = 0;
    bool refuse_once = false;
};

struct LifecycleTest : test::DeferredWorldTest {
    std::unique_ptr<Gdispatcher> constructed(char16_t const* toolbox = nullptr) {
        return std::make_unique<Gdispatcher>(classes, services.events, nullptr, toolbox, &names,
                                             nullptr, nullptr);
    }
    std::unique_ptr<Gdispatcher> configured() {
        auto made = constructed();
        made->ConfigureGCOSAndBuiltin(nullptr, nullptr);
        return made;
    }
    /// A loaded module that notes in `current_at_unload` whether its dispatcher is current.
    test::FakeModule* witness(Gdispatcher& owner) {
        // The module is registered with its owner, which deletes it, so the bare new needs no
        // matching delete here.
        auto* module = new test::FakeModule(owner);
        module->on_unload = [this, &owner] {
            current_at_unload.push_back(Gdispatcher::getDispatcher() == &owner);
        };
        module->load();
        return module;
    }

    host::Services services;
    _namehash_context names;
    CountingClasses classes;
    std::vector<bool> current_at_unload;
};

TEST_F(LifecycleTest, ConstructionSetsUpTablesButNoBuiltins) {
    auto const first = constructed();
    auto const second = constructed(u"/tools");
    EXPECT_EQ(second->instance_id, first->instance_id + 1);
    EXPECT_STRNE(first->get_pathname(), second->get_pathname());
    // toolbox_roots holds interned pointers, so the expected value is interned in the same
    // dispatcher's table and compared by address, not by text.
    EXPECT_THAT(first->toolbox_roots,
                ElementsAre(first->unicode_names->insert(root.upath("toolbox"))));
    EXPECT_THAT(second->toolbox_roots, ElementsAre(second->unicode_names->insert(u"/tools")));
    EXPECT_EQ(first->funcidx_tuples.size(), 24u);
    EXPECT_THAT(first->load_modules, IsEmpty());
    EXPECT_EQ(Gdispatcher::getDispatcher(), nullptr);
}

TEST_F(LifecycleTest, ConfigurationAddsScopesBuiltinsAndDefaultHooks) {
    auto const made = constructed();
    // Returns true on purpose: the false seen after configuration shows that the default hook has
    // taken its place.
    made->nan_inf_check_callback = [](int, gxArray_tag**) { return true; };
    made->ConfigureGCOSAndBuiltin(nullptr, nullptr);

    EXPECT_EQ(test::narrow(made->load_modules.front()->get_hFullPath()),
              "__synthetic_load_module__");
    EXPECT_STREQ(made->base_function->get_hfuncname(), "__base_function");
    EXPECT_STREQ(made->empty_context_function->get_hfuncname(), "__empty_context_function");
    EXPECT_TRUE(made->base_function->is_lookup_scope());
    EXPECT_EQ(made->class_contexts.size(), 1u);
    EXPECT_STREQ(made->get_hfuncname(made->feval_funcidx), "feval");
    EXPECT_STREQ(made->get_hfuncname(made->unknown_funcidx), "unknown");
    EXPECT_STREQ(made->get_hfuncname(made->builtin_funcidx), "builtin");
    EXPECT_TRUE(made->is_builtin_function(u"disp"));
    EXPECT_FALSE(made->nan_inf_check_callback(0, nullptr));
    EXPECT_NO_THROW(made->breakpoint_stop_callback("", false));
}

TEST_F(LifecycleTest, FirstConfiguredDispatcherIsCurrentInItsContextUntilItGoes) {
    auto first = configured();
    auto second = configured();
    // The second configuration does not push out the dispatcher that is already current.
    EXPECT_EQ(Gdispatcher::getDispatcher(), first.get());
    Context other;
    // Neither a fresh context nor the absence of one inherits the current dispatcher of the
    // fixture's context.
    for (Context* context : {&other, static_cast<Context*>(nullptr)}) {
        ActiveContext const active(context);
        EXPECT_EQ(Gdispatcher::getDispatcher(), nullptr);
    }

    witness(*second);
    second.reset();
    // second was not current before, but its teardown makes it so while its modules unload, and
    // then restores first.
    EXPECT_THAT(current_at_unload, ElementsAre(true));
    EXPECT_EQ(Gdispatcher::getDispatcher(), first.get());
    first.reset();
    EXPECT_EQ(Gdispatcher::getDispatcher(), nullptr);
    EXPECT_EQ(classes.attached, 0);
}

TEST_F(LifecycleTest, DispatcherThatGoesWhileAnotherContextIsActiveIsCurrentNowhere) {
    using Going = std::function<void(std::unique_ptr<Gdispatcher>)>;
    Going const ways[] = {
        [](std::unique_ptr<Gdispatcher> made) {
            ActiveContext const none(nullptr);
            made.reset();
        },
        [](std::unique_ptr<Gdispatcher> made) {
            // Locals go in reverse order, so active ends before owner does. The dispatcher is thus
            // deleted by a context that is no longer the active one.
            Context owner;
            ActiveContext const active(&owner);
            Gdispatcher::setDispatcher(std::move(made));
        },
    };
    Context other;
    for (Going const& go : ways) {
        auto made = configured();
        {
            ActiveContext const active(&other);
            // The raw pointer makes the dispatcher current in other without handing over
            // ownership, so other must forget it when it is deleted elsewhere.
            Gdispatcher::setDispatcher(made.get());
        }
        go(std::move(made));
        // configured() had made it current in the fixture's context as well, so both contexts are
        // checked.
        EXPECT_EQ(Gdispatcher::getDispatcher(), nullptr);
        ActiveContext const active(&other);
        EXPECT_EQ(Gdispatcher::getDispatcher(), nullptr);
    }
}

TEST_F(LifecycleTest, DispatcherThatWasNeverCurrentStillUnloadsItsModules) {
    auto in_context = constructed();
    auto outside = constructed();
    witness(*in_context);
    witness(*outside);
    in_context.reset();
    EXPECT_EQ(Gdispatcher::getDispatcher(), nullptr);

    ActiveContext const none(nullptr);
    outside.reset();
    // With a context active, teardown can make the dispatcher current for the unload; with none it
    // cannot, but the module is unloaded all the same.
    EXPECT_THAT(current_at_unload, ElementsAre(true, false));
}

TEST_F(LifecycleTest, UnloadMakesCurrentAgainOnlyADispatcherThatIsStillThere) {
    // A module of `own` unloads while `other` is current, and its unload does this.
    enum class Hook { Nothing, DeletesOther, ReplacesTheContextsOther, UnloadsAnotherThatDeletes };
    struct Case {
        Hook hook;
        char const* current_after;  ///< "other", "replacement" or "none"
    };
    Case const cases[] = {
        {Hook::Nothing, "other"},
        {Hook::DeletesOther, "none"},
        {Hook::ReplacesTheContextsOther, "replacement"},
        {Hook::UnloadsAnotherThatDeletes, "none"},
    };
    for (auto const& [hook, current_after] : cases) {
        auto own = configured();
        auto other = configured();
        Gdispatcher* const other_address = other.get();
        // Here the context has to own other, so that replacing it inside the hook deletes it. In
        // the remaining cases the unique_ptr keeps ownership and the context merely refers to it.
        if (hook == Hook::ReplacesTheContextsOther)
            Gdispatcher::setDispatcher(std::move(other));
        else
            Gdispatcher::setDispatcher(other.get());
        Gdispatcher* replacement = nullptr;
        auto* const inner = new test::FakeModule(*own);
        inner->load();
        inner->on_unload = [&] { other.reset(); };
        auto* const outer = new test::FakeModule(*own);
        outer->load();
        outer->on_unload = [&, hook = hook] {
            if (hook == Hook::DeletesOther) other.reset();
            // Nests two unloads: the outer one is to restore other, the inner one own. When the
            // inner hook deletes other, the outer unload must notice that too, although own was
            // current in between.
            if (hook == Hook::UnloadsAnotherThatDeletes) inner->unload();
            if (hook == Hook::ReplacesTheContextsOther) {
                auto made = configured();
                replacement = made.get();
                Gdispatcher::setDispatcher(std::move(made));
            }
        };

        outer->unload();
        // inner may still be loaded, and own would then unload it on its way out. As own is
        // declared before other, it goes later, and the hook would touch a unique_ptr that has
        // already been destroyed.
        inner->on_unload = outer->on_unload = nullptr;
        std::map<std::string, Gdispatcher*> const expected = {
            {"other", other_address}, {"replacement", replacement}, {"none", nullptr}};
        // With other gone the context is left without a dispatcher; own does not stay current
        // merely because its module was unloading.
        EXPECT_EQ(Gdispatcher::getDispatcher(), expected.at(current_after)) << current_after;
        EXPECT_EQ(gdGetObjectSystem(), expected.at(current_after) ? &classes : nullptr);
        // An empty pointer clears the context and deletes a replacement that it owns, so the next
        // case starts afresh.
        Gdispatcher::setDispatcher(std::unique_ptr<Gdispatcher>());
    }
}

TEST_F(LifecycleTest, ContextDeletesTheDispatcherThatItOwnsWhenItIsReplacedAndWhenItGoes) {
    {
        Context context;
        ActiveContext const active(&context);
        services = host::Services();
        for (int i = 0; i < 2; ++i) {
            auto made = configured();
            Gdispatcher* const address = made.get();
            witness(*made);
            Gdispatcher::setDispatcher(std::move(made));
            EXPECT_EQ(Gdispatcher::getDispatcher(), address);
            // In the second round two dispatchers are attached for a moment, until setDispatcher
            // deletes the one it replaces.
            EXPECT_EQ(classes.attached, 1);
        }
    }
    EXPECT_EQ(classes.attached, 0);
    // The first witness unloads on replacement, the second when the context goes, after active has
    // already ended. Both must find their owner current.
    EXPECT_THAT(current_at_unload, ElementsAre(true, true));
}

TEST_F(LifecycleTest, ConstructorThatFailsLeavesNothingBehind) {
    classes.refuse_once = true;
    EXPECT_THROW(Gdispatcher(classes, nullptr, false), std::runtime_error);
    EXPECT_EQ(Gdispatcher::getDispatcher(), nullptr);
    EXPECT_EQ(classes.attached, 0);
}

TEST_F(LifecycleTest, DispatchersForUnitTestsNeedNothingButAContext) {
    // Neither kind of dispatcher is configured by the test, yet it must be current and resolve the
    // builtin disp at once.
    auto const expect_ready = [&](Gdispatcher& made) {
        EXPECT_EQ(Gdispatcher::getDispatcher(), &made);
        int const disp = made.set_sfuncname_to_funcidx(u"disp");
        EXPECT_EQ(
            file_of(made.lookup(nullptr, disp, 0, static_cast<int*>(nullptr), Gdispatcher::Throw)),
            "builtin");
    };
    {
        Context context;
        ActiveContext const active(&context);
        Gdispatcher made(classes, nullptr, false);
        expect_ready(made);
        EXPECT_FALSE(made.use_refresh_notification);
        EXPECT_THAT(made.toolbox_roots, ElementsAre(made.unicode_names->insert(
                                            root.upath("src/g_dispatcher2/unittest/toolbox"))));
    }
    Context context;
    ActiveContext const active(&context);
    expect_ready(*Brennvik::Dispatcher::CreateShippingDispatcherForUnitTest(
        classes, gnutil::eventmgr::createLocalEventMgr(), nullptr, nullptr, &names, nullptr,
        nullptr));
}

TEST_F(LifecycleTest, TeardownSilencesTheHostsHooksFirst) {
    struct Notification : gdPathNotification {
        // Goes with the notification, so a weak_ptr to it tells from outside whether the
        // dispatcher has deleted the object.
        std::shared_ptr<int> alive = std::make_shared<int>();
    };
    auto made = configured();
    auto* notification = new Notification;
    std::weak_ptr<int> const alive = notification->alive;
    made->takeOwnershipOfPathNotification(notification);
    gdLogging logger;
    made->logger = &logger;

    bool silenced = false;
    // Replaces the recording hook that witness() installed. The address is captured separately
    // because made is already null while reset() runs the destructor.
    witness(*made)->on_unload = [&, owner = made.get()] {
        // By the time a module unloads, the dispatcher must be marked as going, the notification
        // deleted, and the logger back at its default, so that no hook of the host is called from
        // there.
        silenced = owner->isBeingDestroyed() && alive.expired() &&
                   owner->logger == &Gdispatcher::gdlogDefault;
    };
    made.reset();
    EXPECT_TRUE(silenced);
}

TEST_F(LifecycleTest, TeardownGoesOnPastAModuleThatFailsToUnload) {
    auto made = configured();
    witness(*made);
    // The failing module sits between two witnesses, so whichever way the teardown goes, one of
    // them comes after the failure. Both must still report.
    witness(*made)->on_unload = [] { throw std::runtime_error("unload"); };
    witness(*made);
    made.reset();
    EXPECT_THAT(current_at_unload, ElementsAre(true, true));
    EXPECT_EQ(Gdispatcher::getDispatcher(), nullptr);
}

TEST_F(LifecycleTest, EveryModuleIsUnloadedBeforeItIsDeletedNewestFirst) {
    // Loaded as the class system detaches, these escape the sweep that teardown begins with.
    struct LateLoader : CountingClasses {
        void DetachDispatcher() override {
            for (auto* module : modules) module->load();
        }
        std::vector<test::FakeModule*> modules;
    } loader;
    std::vector<int> unloaded;
    {
        Gdispatcher made(loader, services.events, nullptr, nullptr, &names, nullptr, nullptr);
        for (int i = 0; i < 3; ++i) {
            // The loader keeps plain pointers, which stay good until DetachDispatcher because the
            // modules are not deleted before that.
            loader.modules.push_back(new test::FakeModule(made));
            loader.modules.back()->on_unload = [&, i] { unloaded.push_back(i); };
        }
        // The newest module deletes itself as soon as it is unloaded, which is the first step of
        // the final sweep; the sweep must not touch it again and must go on to the other two.
        loader.modules.back()->delete_on_unload();
    }
    EXPECT_THAT(unloaded, ElementsAre(2, 1, 0));
}

}  // namespace
