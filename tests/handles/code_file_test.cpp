/*
 * Checks modules that stand for code files, from what their path says about them to what their
 * hooks may still ask while they are deleted. The fixtures build on one another: `CodeFileTest`
 * makes modules directly for a path in the test's folder, and `ModuleDeletionTest` adds notices
 * that forward to a hook which each test sets. The deletion tests share a pattern: ask a question
 * while the module is whole, delete the module, and compare what the hooks heard with the first
 * answer. Hooks often capture locals of the test by reference, so they are taken off, or the
 * dispatcher is stopped, before those locals go.
 */
#include <boost/signals2/connection.hpp>
#include <boost/signals2/slot.hpp>

#include "g_dispatcher2/gdWhichInfo.hpp"
#include "platform/storage/observer.hpp"
#include "tests/handles/fixture.hpp"

namespace test {
namespace {

// `file` makes the module itself instead of looking a name up, so a test can set `on_load` before
// anything loads it, and can have two modules for one path.
struct CodeFileTest : WorldTest {
    FakeFileModule* file(char const* name) { return new FakeFileModule(dispatcher(), upath(name)); }
};

TEST_F(CodeFileTest, ThePathGivesFolderPrivacyAndValidity) {
    struct {
        char const *path, *folder;
        bool is_private, is_valid;
    } const cases[] = {
        {"/a/b/f.g", "/a/b", false, true},
        {"/a//private/f.g", "/a/private", true, true},
        {"/a/Private/f.G", "/a/Private", false, false},
        {"file:///a/private/f.txt", "/a/private", true, false},
        {"%a/f.txt", "%a", false, true},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.path);
        auto* module = new Glm_file(&dispatcher(), intern(wide(c.path)));
        auto* main = new FakeFileFunction(module, nullptr, index("f"));
        // Both sides are pointers, so this holds only if the module answers the interned string
        // itself and not an equal copy.
        EXPECT_EQ(module->get_hdir(), intern(wide(c.folder)));
        EXPECT_EQ(module->is_private(), c.is_private);
        EXPECT_EQ(main->hasValidExtension(), c.is_valid);
        // The parent makes this a local function, which is valid even in `f.txt`, where the main
        // function is not.
        EXPECT_TRUE((new FakeFileFunction(module, main, index("local")))->hasValidExtension());
    }
}

// Both modules have the same path, and the newer one takes over the entry in `file_modules`. If
// the older one erased by path without checking whose entry it is, the newer module could no
// longer be found.
TEST_F(CodeFileTest, AModuleRemovesOnlyItsOwnEntry) {
    auto* older = file("f.g");
    auto* newer = file("f.g");
    delete older;
    EXPECT_EQ(function("f.g"), newer->main);
    delete newer;
    EXPECT_FALSE(dispatcher().file_modules.contains(intern(upath("f.g"))));
}

// `a` is ahead of `b`, but the rebind notice comes while `a/f.g` is still being made, so the
// lookup inside it answers `b/f.g`. That answer must not stay in the cache once the new function
// is there.
TEST_F(CodeFileTest, ALookupWhileAFunctionIsBeingMadeDoesNotHideItForGood) {
    for (char const* name : {"a/f.g", "b/f.g", "b/F.g"}) write(name);
    set_path("a:b");
    function("b/f.g");
    dispatcher().cache_add(index("F"), {}, function("b/F.g"));
    std::string seen;
    dispatcher().takeOwnershipOfPathNotification(new Rebinds([&] { seen = file_of(lookup("f")); }));

    function("a/f.g");
    // Shows that the notice did come before `a/f.g` could be found; otherwise the next check would
    // prove nothing.
    ASSERT_EQ(seen, "b/f.g");
    EXPECT_EQ(file_of(lookup("f")), "a/f.g");
    // The notice writes to `seen`, a local of this test, so the stop has to come while it still
    // exists.
    stop();
}

// The lookup from the main function is what loads the file, and loading it creates the private
// folder. Whether there is such a folder must therefore be settled after the load, not before.
TEST_F(CodeFileTest, APrivateFolderThatComesWhileTheFileIsReadIsSeen) {
    write("a/f.g");
    set_path("a");
    auto* module = file("a/f.g");
    module->on_load = [&] {
        write("a/private/helper.g");
        dispatcher().GetMainSearchPathManager().Refresh(true);
    };
    EXPECT_EQ(file_of(lookup("helper", module->main)), "a/private/helper.g");
}

// Reading counts as running the main function, so the module is in use and refuses to be cleared.
// Asking for a hidden function from within `on_load` must answer null instead of starting a second
// load, which would recurse.
TEST_F(CodeFileTest, TheMainFunctionIsRunningWhileTheFileIsRead) {
    auto* module = file("f.g");
    module->on_load = [&] {
        EXPECT_EQ(dispatcher().GetCurrentlyExecutingFunction(), module->main);
        EXPECT_EQ(module->main->get_hidden(index("g")), nullptr);
        EXPECT_FALSE(module->clear());
    };
    // This question starts the load. The count of one below shows that the same question within
    // `on_load` did not start another.
    EXPECT_EQ(module->main->get_hidden(index("g")), nullptr);
    EXPECT_EQ(module->loads, 1);
    EXPECT_EQ(module->get_use_count(), 0);
}

// Four states in a row: never loaded counts as changed, loaded does not, a rewritten file does
// until `set_timestamp` accepts it, and a cleared module does again although its file is
// untouched.
TEST_F(CodeFileTest, AFileCountsAsChangedUnlessItIsLoadedAndUntouched) {
    write("f.g", "1");
    auto* module = file("f.g");
    EXPECT_TRUE(module->has_timestamp_changed());
    module->load();
    EXPECT_FALSE(module->has_timestamp_changed());
    write("f.g", "22");
    EXPECT_TRUE(module->has_timestamp_changed());
    module->set_timestamp();
    EXPECT_FALSE(module->has_timestamp_changed());
    module->clear();
    EXPECT_TRUE(module->has_timestamp_changed());

    // A "%" path has no file to compare with, so once loaded the module counts as unchanged, and
    // looking for a timestamp raises no warning.
    auto* fileless = new FakeFileModule(dispatcher(), u"%f");
    fileless->load();
    EXPECT_FALSE(fileless->has_timestamp_changed());
    EXPECT_THAT(warnings, IsEmpty());
}

// The factory gives a warning and no observer. The file that exists reaches the overload for a
// `File`, the missing one the overload for text, and both loads go on and pass the warning to the
// handler.
TEST_F(CodeFileTest, AnObserversWarningsDoNotStopTheLoad) {
    struct Warning : IFileFolderObserverFactory {
        using Observer = std::unique_ptr<IFileFolderObserver>;
        using Warnings = velmar::core::except::Notification;
        Observer CreateObserver(velmar::storage::vfs::File const&, Warnings& out) override {
            out.emplace_back(nomra_core::MsgID("test", "file"));
            return nullptr;
        }
        Observer CreateObserver(std::u16string_view, Warnings& out) override {
            out.emplace_back(nomra_core::MsgID("test", "text"));
            return nullptr;
        }
    } factory;
    write("f.g");
    Brennvik::GantroStorageSystem::SetFileFolderObserverFactory(&factory);
    file("f.g")->load();
    file("missing.g")->load();
    // The factory is a local, so the storage system must let go of it before the test returns.
    Brennvik::GantroStorageSystem::SetFileFolderObserverFactory(nullptr);

    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0].id + " " + warnings[1].id, "test:file test:text");
}

// The first question loads the module, which adds the functions. A plain name wins over a nested
// one, so `h` is not `g/h`; `n` is found as `g/n`; and `g` alone, a mere prefix, finds nothing.
TEST_F(CodeFileTest, ALocalFunctionIsFoundByItsNameOrOneNestedName) {
    auto* module = file("f.g");
    module->on_load = [&] {
        for (char const* name : {"g/h", "h", "g/n", "gn", "a/two", "b/two", "two"})
            module->add_local(name);
    };
    EXPECT_STREQ(module->findWithinFileFunction("h")->get_hfuncname(), "h");
    EXPECT_STREQ(module->findWithinFileFunction("n")->get_hfuncname(), "g/n");
    EXPECT_EQ(module->findWithinFileFunction("g"), nullptr);
    // Two nested functions end in `two` and come before the plain one, and the answer is the
    // error, not the plain function.
    EXPECT_EQ(error_of([&] { module->findWithinFileFunction("two"); }).id,
              "GANTRO:dispatcher:ambiguousWithinFileName");
}

// The class context is read from inside the call, where the function's scope is in force. A local
// function named `A.B.A` counts as part of the class, `pkg.fun` does not, and both keep the class
// of the file.
TEST_F(CodeFileTest, AScopeRunsInTheClassContextOfItsFile) {
    write("a/@Shape/area.g");
    set_path("a");
    auto* module = file("a/@Shape/area.g");
    auto const context_of = [&](FakeFileFunction* function) {
        ClassContext seen{};
        function->on_call = [&](auto...) { seen = *dispatcher().getTopClassContext(0); };
        call(function, 0);
        return std::pair(seen.typeidx, seen.is_class_part);
    };
    int const shape = class_index("Shape");

    EXPECT_EQ(context_of(module->main), std::pair(shape, false));
    EXPECT_EQ(context_of(module->add_local("A.B.A")), std::pair(shape, true));
    EXPECT_EQ(context_of(module->add_local("pkg.fun")), std::pair(shape, false));
    // Without a lookup scope the call sets up no class context, so the type index is 0 although
    // the file lies in a class folder.
    module->main->set_lookup_scope(false);
    EXPECT_EQ(context_of(module->main), std::pair(0, false));
}

// `tools` is on the path and `off` is not, which changes the answer for otherwise equal folders:
// `off/+p/f.g` is no package function, and the comment for `off/private/f.g` names no folder.
TEST_F(CodeFileTest, TheFolderDecidesTheCommentAndWhatIsAPackageFunction) {
    struct {
        char const *file, *comment;
        bool is_package_function;
    } const cases[] = {
        {"tools/f.g", "(null)", false},
        {"tools/+p/f.g", "(null)", true},
        {"off/+p/f.g", "(null)", false},
        {"tools/@Shape/area.g", "Shape method", false},
        {"tools/@Shape/Shape.g", "Shape constructor", false},
        {"tools/@Shape/private/f.g", "Private to @Shape", false},
        {"tools/private/f.g", "Private to tools", false},
        {"off/private/f.g", "Private to ", false},
    };
    for (auto const& c : cases) write(c.file);
    set_path("tools");

    for (auto const& c : cases) {
        SCOPED_TRACE(c.file);
        auto* module = file(c.file);
        // Starts as `stale`, so that a `get_which` that leaves the comment alone fails the
        // comparison, also where no comment is expected.
        char16_t const *full = nullptr, *brief = nullptr, *comment = u"stale";
        EXPECT_TRUE(module->main->get_which(full, brief, comment));
        EXPECT_THAT((std::vector{narrow(full), narrow(brief)}), testing::Each(path(c.file)));
        EXPECT_EQ(narrow(comment), c.comment);
        EXPECT_EQ(module->main->isPackageFunction(), c.is_package_function);
        // A local function is no package function even where the main function of its file is one.
        EXPECT_FALSE(module->add_local("local")->isPackageFunction());
    }
}

/// The folder "app" is on the path and has a private `Secret`; `f.x` is of a kind of the tests and
/// `g.g` of the host's own, with a local function each once loaded.
struct ModuleDeletionTest : CodeFileTest {
    // `Secret` lies in a private folder, so whether it is found depends on the function that asks.
    // That makes it a probe for how much a module still knows about itself while it is deleted.
    ModuleDeletionTest() {
        write("app/f.x");
        write("app/g.g", "1\nfunction helper\n2");
        write("app/private/Secret.g");
        dispatcher().set_Constructor(intern(u".x"), 1, nullptr, FakeFileModule::Create);
        set_path("app");
        dispatcher().takeOwnershipOfPathNotification(new Notices(*this));
    }
    // The notices read `on_delete` and `on_rebind`, which are destroyed before the base fixture
    // is, so the dispatcher stops here, while both still exist.
    ~ModuleDeletionTest() override { stop(); }

    // Forwards to whatever hook the test has set at the moment. The check for an empty hook is
    // needed because calling an empty `std::function` throws, and notices also come when no test
    // listens.
    struct Notices : gdPathNotification {
        explicit Notices(ModuleDeletionTest& test) : test(test) {}
        void function_delete_notification(Gfh_GANTRO_fn* function) override {
            if (test.on_delete) test.on_delete(function);
        }
        void function_rebind_notification(Gfh_GANTRO_fn* function) override {
            if (test.on_rebind) test.on_rebind(function);
        }
        ModuleDeletionTest& test;
    };

    /// Hears that the module goes.
    struct Release : IGlmUnloadEventListener {
        explicit Release(std::function<void()> hook) : hook(std::move(hook)) {}
        void lmUnloaded() override {}
        void lmReleased() override { hook(); }
        std::function<void()> hook;
    };

    /// The module of `file`, loaded, with its local function last.
    Glm_file* loaded(char const* file) {
        // A module of the tests' kind gets its local function from `on_load`, which must be set
        // before the load. For `app/g.g` the cast answers null, and `helper` comes from the text
        // of the file.
        Gfh_GANTRO_fn* const main = function(file);
        auto* const module = static_cast<Glm_file*>(main->get_LoadModule());
        if (auto* fake = dynamic_cast<FakeFileModule*>(module))
            fake->on_load = [fake] { fake->add_local("helper"); };
        module->load();
        return module;
    }

    /// Where `Secret` is found from `function`, by the which query and by a lookup.
    std::string which_from(Gfh_GANTRO_fn* function) {
        gdWhichInfo query(&dispatcher(), u"Secret", 0, true, function, false);
        char16_t const* const found = query.find();
        return found ? narrow(found) : "none";
    }
    std::string lookup_from(Gfh_GANTRO_fn* function) { return file_of(lookup("Secret", function)); }

    std::function<void(Gfh_GANTRO_fn*)> on_delete;
    std::function<void(Gfh_GANTRO_fn*)> on_rebind;
};

// Each road pairs a moment of the deletion with a way of asking for `Secret`. The answer taken
// before the delete is the measure: a hook that heard another one would have met a module already
// partly taken down.
TEST_F(ModuleDeletionTest, EveryHookOfAModulesDeletionSeesItWhole) {
    enum class Hook { DeleteNotice, RebindNotice, LocalsClearEvent, Release };
    enum class Question { Which, Lookup, ModulesPrivate };
    struct Road {
        char const* what;
        char const* file;
        Hook hook;
        Question question;
    } const roads[] = {
        {"the delete notice's which query", "app/f.x", Hook::DeleteNotice, Question::Which},
        {"the delete notice's lookup", "app/f.x", Hook::DeleteNotice, Question::Lookup},
        {"the host's kind, the delete notice's which query", "app/g.g", Hook::DeleteNotice,
         Question::Which},
        {"the host's kind, the delete notice's lookup", "app/g.g", Hook::DeleteNotice,
         Question::Lookup},
        {"the rebind notice's which query", "app/f.x", Hook::RebindNotice, Question::Which},
        {"the host's kind, the rebind notice's lookup", "app/g.g", Hook::RebindNotice,
         Question::Lookup},
        {"a local function's clear event, from the main function", "app/f.x",
         Hook::LocalsClearEvent, Question::Which},
        {"the host's kind, a local function's clear event", "app/g.g", Hook::LocalsClearEvent,
         Question::Lookup},
        {"the release notice asks the module", "app/f.x", Hook::Release, Question::ModulesPrivate},
        {"the host's kind, the release notice", "app/g.g", Hook::Release, Question::ModulesPrivate},
    };
    for (Road const& road : roads) {
        SCOPED_TRACE(road.what);
        Glm_file* const module = loaded(road.file);
        Gfh_GANTRO_fn* const main = module->get_FunctionHandle();
        // The main function and one local function; `back()` below relies on the local one being
        // last.
        ASSERT_EQ(module->get_FunctionHandles().size(), 2u);
        auto const ask = [&, question = road.question](Gfh_GANTRO_fn* function) {
            switch (question) {
                case Question::Which:
                    return which_from(function);
                case Question::Lookup:
                    return lookup_from(function);
                case Question::ModulesPrivate:  // as a listener holds it
                    // Asks through the interface, since a listener holds no more than that.
                    return file_of(
                        static_cast<Glm_GANTRO_fn*>(module)->get_private(index("Secret")));
            }
            return std::string();
        };
        std::string const kept = ask(main);
        // Without this check, a `Secret` that was never found would compare equal before and
        // during the deletion.
        ASSERT_THAT(kept, testing::EndsWith("app/private/Secret.g"));

        std::vector<std::string> answers;
        std::function<void(Gfh_GANTRO_fn*)> const hear = [&](Gfh_GANTRO_fn* function) {
            answers.push_back(ask(function));
        };
        // Arms the one hook of the road and empties the other, so that each answer comes from the
        // moment under test.
        on_delete = road.hook == Hook::DeleteNotice ? hear : nullptr;
        on_rebind = road.hook == Hook::RebindNotice ? hear : nullptr;
        if (road.hook == Hook::LocalsClearEvent) {
            // The subscriber sits on the local function but asks from the main one: clearing the
            // local function must not find the main function's knowledge already gone.
            auto* const local =
                static_cast<Gfh_GANTRO_fn_impl*>(module->get_FunctionHandles().back());
            local->add_clear_event_subscriber(std::function<void()>([&, main] { hear(main); }));
        }
        // The module is given a bare pointer, so the listener has to outlive the delete below.
        auto const release = std::make_shared<Release>([&] { hear(main); });
        if (road.hook == Hook::Release) module->addListener(release.get());
        if (road.hook == Hook::RebindNotice) main->set_public(true);

        delete module;
        // `hear` refers to locals of this turn of the loop, so later notices must not reach it.
        on_delete = on_rebind = nullptr;
        // `Each` also holds for an empty list, so this check is what proves that the hook ran.
        ASSERT_THAT(answers, testing::Not(IsEmpty()));
        EXPECT_THAT(answers, testing::Each(kept));
    }
}

/// A kind whose modules do not begin where their storage does.
struct Padding {
    // As the first base, this puts the module behind the start of the storage: 48 bytes with
    // pointers and longs of 8 bytes. Freeing the module's own address would then free the wrong
    // one.
    virtual ~Padding() = default;
    long padding[5] = {};
};
// The compiler takes the step from the storage to the module for a free of memory that is not
// the storage's start.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wfree-nonheap-object"
struct PlacedFurtherIn : Padding, FakeFileModule {
    using FakeFileModule::FakeFileModule;
};
#pragma GCC diagnostic pop
// An alignment above the default of `operator new` makes the language pick the aligned forms of
// new and delete, so the storage must also be given back through an aligned delete.
struct alignas(64) OverAligned : FakeFileModule {
    using FakeFileModule::FakeFileModule;
};
/// A kind that keeps its own storage; its hooks hear from the code-file module's destructor.
struct OwnStorage : FakeFileModule {
    using FakeFileModule::FakeFileModule;
    // Takes the storage from `malloc`, so it has to return through the matching delete below; the
    // global one would not fit it.
    static void* operator new(std::size_t size) { return std::malloc(size); }
    static void operator delete(void* storage) { std::free(storage); }
};

// The static type at the delete differs from the type that was made, so the right destructor and
// deallocation must be reached through the virtual destructor. At the same time the delete notice
// must still see the module whole.
TEST_F(ModuleDeletionTest, AModuleIsWholeForItsHooksAndFreedRightHoweverItIsDeleted) {
    using Kept = Glm_GANTRO_fn_impl;
    struct Deletion {
        char const* what;
        std::function<Glm_file*(Gdispatcher&, std::u16string const&)> make;
        std::function<void(Glm_file*)> destroy;
    } const deletions[] = {
        {"through the host's interface",
         [](Gdispatcher& d, std::u16string const& path) { return new FakeFileModule(d, path); },
         [](Glm_file* module) { delete static_cast<Glm_GANTRO_fn*>(module); }},
        {"through a unique_ptr of its kind",
         [](Gdispatcher& d, std::u16string const& path) { return new FakeFileModule(d, path); },
         [](Glm_file* module) {
             // The temporary owns the module and is destroyed at the end of this statement, which
             // deletes it.
             std::unique_ptr<FakeFileModule>(static_cast<FakeFileModule*>(module));
         }},
        {"a module further in its storage",
         [](Gdispatcher& d, std::u16string const& path) { return new PlacedFurtherIn(d, path); },
         [](Glm_file* module) { delete static_cast<Kept*>(module); }},
        {"an over-aligned kind",
         [](Gdispatcher& d, std::u16string const& path) { return new OverAligned(d, path); },
         [](Glm_file* module) { delete static_cast<Kept*>(module); }},
        {"an over-aligned kind made without exceptions",
         [](Gdispatcher& d, std::u16string const& path) {
             // This form takes the storage from the aligned, non-throwing `operator new`, yet the
             // module is deleted with a plain delete expression like the others.
             return new (std::nothrow) OverAligned(d, path);
         },
         [](Glm_file* module) { delete static_cast<Kept*>(module); }},
        {"a kind with an operator delete of its own",
         [](Gdispatcher& d, std::u16string const& path) { return new OwnStorage(d, path); },
         [](Glm_file* module) { delete static_cast<Kept*>(module); }},
    };
    for (Deletion const& deletion : deletions) {
        SCOPED_TRACE(deletion.what);
        // Every kind uses the same path in turn, so each needs the entry of the one before to be
        // gone; the last check of the loop sees to that.
        Glm_file* const module = deletion.make(dispatcher(), upath("app/f.x"));
        // Loaded first because a module that is going loads no more, and one never loaded would
        // not find its private folder from the notice.
        module->load();
        std::string const kept = which_from(module->get_FunctionHandle());
        ASSERT_THAT(kept, testing::EndsWith("app/private/Secret.g"));
        std::vector<std::string> answers;
        on_delete = [&](Gfh_GANTRO_fn* function) { answers.push_back(which_from(function)); };

        deletion.destroy(module);
        on_delete = nullptr;
        // These modules set no `on_load`, so they have only the main function, and exactly one
        // notice must come.
        EXPECT_THAT(answers, ElementsAre(kept));
        EXPECT_FALSE(dispatcher().file_modules.contains(intern(upath("app/f.x"))));
    }
}

// First a module that was never loaded: during its deletion the which query answers as if nobody
// asked, the lookup fails, and even an explicit `load` leaves it unloaded.
TEST_F(ModuleDeletionTest, AGoingModuleLoadsNoMoreAndGoesOnce) {
    std::string const without = which_from(nullptr);
    std::vector<std::string> events;
    auto* unloaded = static_cast<Glm_file*>(function("app/f.x")->get_LoadModule());
    on_delete = [&](Gfh_GANTRO_fn* function) {
        events.push_back(which_from(function));
        events.push_back(lookup_from(function));
        function->get_LoadModule()->load();
        events.push_back(function->get_LoadModule()->is_loaded() ? "loaded" : "not loaded");
    };
    delete unloaded;
    EXPECT_THAT(events, ElementsAre(without, "error", "not loaded"));

    events.clear();
    Glm_file* const module = loaded("app/g.g");
    // Now an unload would delete the module by itself. The notices clear it in the middle of its
    // deletion, which must unload it without deleting it a second time.
    module->delete_on_unload();
    on_delete = [&](Gfh_GANTRO_fn* function) {
        Glm_GANTRO_fn* const going = function->get_LoadModule();
        events.push_back(going->clear() ? "cleared" : "kept");
        events.push_back(going->is_loaded() ? "loaded" : "not loaded");
    };
    delete module;
    // The module has two functions, so two notices come with two events each, and clearing a
    // second time still succeeds.
    EXPECT_THAT(events, ElementsAre("cleared", "not loaded", "cleared", "not loaded"));
}

TEST_F(ModuleDeletionTest, TheHostsKindAnswersNoLocalFunctionThatWentBeforeItsFile) {
    Glm_file* const module = loaded("app/g.g");
    Gfh_GANTRO_fn* const main = module->get_FunctionHandle();
    int const helper = index("helper");
    ASSERT_NE(main->get_hidden(helper), nullptr);

    // The local function goes first, and the main function's notice asks for it.
    std::vector<std::string> answers;
    // Notices come for both functions. The one for the local function is skipped, since the
    // question is what the main function answers once the local one has gone.
    on_delete = [&](Gfh_GANTRO_fn* function) {
        if (function != main) return;
        answers.push_back(function->get_hidden(helper) ? "found" : "none");
        answers.push_back(file_of(lookup("helper", function)));
    };
    delete module;
    on_delete = nullptr;
    // Neither the direct question nor the lookup may hand out the function that was deleted
    // before, although `get_hidden` found it above.
    EXPECT_THAT(answers, ElementsAre("none", "error"));
}

/// A class system that runs a hook whenever it is asked for a class's index.
struct HookedClasses : host::ClassSystem {
    // The hook runs before the base class answers, so it can act in the middle of whatever asked
    // for the index.
    int GetTypeIndex(char const* class_name) override {
        if (on_type_index) on_type_index();
        return ClassSystem::GetTypeIndex(class_name);
    }
    std::function<void()> on_type_index;
};

struct HookedClassesTest : DeferredWorldTest {
    // The start is deferred because the class system has to be in the options before the
    // dispatcher is made. The test keeps its own share of it, to set the hook later.
    HookedClassesTest() {
        options.class_system = classes;
        start();
    }
    ~HookedClassesTest() override { stop(); }

    std::shared_ptr<HookedClasses> const classes = std::make_shared<HookedClasses>();
};

// Making the main function asks for the class index before that function has joined its module. A
// load from that hook finds a module without functions, so there is no main function to run while
// the file is read.
TEST_F(HookedClassesTest, AModuleThatAHookLoadsBeforeItHasAFunctionLoadsWithoutAFrame) {
    write("a/@Shape/Shape.g");
    set_path("a");
    ASSERT_NE(class_index("Shape"), 0);
    char16_t const* const file = intern(upath("a/@Shape/Shape.g"));
    // The main function asks whether it is the class's constructor before it joins its module.
    std::vector<std::size_t> functions_at_load;
    // Returns while the module is not yet in `file_modules`, so only the moment between its
    // registration and its first function is recorded and used for the load.
    classes->on_type_index = [&] {
        auto const made = dispatcher().file_modules.find(file);
        if (made == dispatcher().file_modules.end()) return;
        functions_at_load.push_back(made->second->get_FunctionHandles().size());
        made->second->load();
    };
    auto* module = new FakeFileModule(dispatcher(), file);
    // The hook writes to a local and would load again, and the call further down may ask for the
    // class index too.
    classes->on_type_index = nullptr;

    // One entry of zero: the hook met the registered module exactly once, and it had no function
    // then.
    ASSERT_THAT(functions_at_load, ElementsAre(0u));
    EXPECT_TRUE(module->is_loaded());
    // A load without a frame must also leave the use count balanced, or the module could not be
    // cleared later.
    EXPECT_EQ(module->get_use_count(), 0);
    EXPECT_TRUE(module->main->is_static());
    call(module->main, 0);
    EXPECT_EQ(module->main->calls, 1);
    // The call after the early load finds the module loaded and does not read the file again.
    EXPECT_EQ(module->loads, 1);
}

}  // namespace
}  // namespace test
