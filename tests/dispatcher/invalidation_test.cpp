/*
 * Drives path changes and refreshes through a scripted world and checks which cached lookups,
 * private tables and loaded handles the dispatcher drops, and whom it tells. Listener and the
 * class system's hook turn each notice into text in heard, after which reaction, if set, runs
 * inside that notice; news() hands over the record and empties it. Typically a test fills the
 * cache with resolve() or run(), then listens, then changes the path, because a handle has to be
 * cached before it can be rebound. Some tests call PathEventAdded directly to control the single
 * phases of a change.
 */
#include <boost/signals2/connection.hpp>
#include <boost/signals2/slot.hpp>
#include <filesystem>
#include <stdexcept>

#include "handles/GPrivatesTuple.hpp"
#include "tests/support/scripted_host.hpp"

namespace {

using namespace Brennvik::PathManagement;
using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;

struct InvalidationTest : test::ScriptedWorldTest {
    // The dispatcher owns a listener once it has been handed over. The test object must outlive
    // it, since even the destructor writes to heard.
    struct Listener : gdPathNotification {
        explicit Listener(InvalidationTest& test) : test(test) {}
        ~Listener() override { test.heard.push_back("deleted"); }

        void refresh_notification(int count, int* funcidxs, int* typeidxs) override {
            // An empty batch comes with two null arrays; a batch with entries must not have both
            // null.
            EXPECT_EQ(count == 0, !funcidxs && !typeidxs);
            std::string text = "refresh";
            for (int i = 0; i < count; ++i) text += " " + test.label(typeidxs[i], funcidxs[i]);
            test.hear(text);
        }
        void function_rebind_notification(Gfh_GANTRO_fn* function) override {
            test.hear("rebind " + test.file_of(function));
        }

        InvalidationTest& test;
    };

    enum Mode { PerFunction, Batched };

    // Members of this class are destroyed before the base destructor runs, so the world is stopped
    // here, while heard and reaction can still serve a late callback.
    ~InvalidationTest() override { stop(); }

    // The mode is set before the handover. The returned pointer is good until another object takes
    // the listener's place or the dispatcher goes.
    Listener* listen(Mode mode) {
        auto* listener = new Listener(*this);
        listener->use_refresh_notification = mode == Batched;
        dispatcher().takeOwnershipOfPathNotification(listener);
        // Exceptions that reach the event manager are pushed straight into heard; going through
        // hear() would run a throwing reaction once more.
        interpreter().services().events->setExceptionHandler(
            [this](std::exception_ptr) { heard.push_back("error"); });
        return listener;
    }

    void listen_to_class_system() {
        classes->on_method_news = [this](std::string const& verb, int typeidx, int funcidx) {
            hear(verb + " " + label(typeidx, funcidx));
        };
    }

    // A typeidx of 0 adds nothing, so disp stays "disp", while a typeidx of 7 gives "disp/7".
    std::string label(int typeidx, int funcidx) {
        std::string const name = dispatcher().get_hfuncname(funcidx);
        return typeidx == 0 ? name : name + "/" + std::to_string(typeidx);
    }

    // Records before it reacts, so a notice is kept even if the reaction throws, and a reaction
    // can read its own notice from heard.back().
    void hear(std::string const& text) {
        heard.push_back(text);
        if (reaction) reaction();
    }

    /// What was heard since the last time.
    std::vector<std::string> news() { return std::exchange(heard, {}); }

    std::string resolve(std::string_view name, std::vector<std::string> const& arguments = {}) {
        return file_of(lookup(name, nullptr, arguments));
    }

    PathEntryPtr entry(std::string const& folder) {
        return GetPathEntryFactory()->CreateEntry(GetIRIFromString(test::wide(folder)));
    }

    std::vector<std::string> heard;
    std::function<void()> reaction;
};

TEST_F(InvalidationTest, EachCachedHandleOfAnAffectedNameIsRebound) {
    for (char const* file : {"a/f.g", "a/untouched.g", "b/f.g", "b/untouched.txt"}) write(file);
    set_path("a");
    resolve("f");
    resolve("f", {"double"});
    resolve("untouched");
    listen(PerFunction);

    // f was cached twice, without arguments and for double, so two rebinds are due. Folder b has
    // no function file called untouched, so that handle stays quiet.
    set_path("b:a");
    EXPECT_THAT(news(), ElementsAre("rebind a/f.g", "rebind a/f.g"));
    EXPECT_EQ(resolve("f"), "b/f.g");

    // One lookup of f has been made since the last change, hence one rebind and not two.
    set_path("a");
    EXPECT_THAT(news(), ElementsAre("rebind b/f.g"));
}

TEST_F(InvalidationTest, BatchHoldsTheNamesOfBuiltinsAsOftenAsTheyWereAffected) {
    for (char const* file : {"a/disp.g", "a/f.g", "b/disp.g"}) write(file);
    index("f");
    listen(Batched);

    // disp is counted once for a and once for b. f has an index too but is no builtin, so the
    // batch leaves it out.
    set_path("a:b");
    EXPECT_THAT(news(), ElementsAre("refresh disp disp"));
    set_path("b:a");
    EXPECT_THAT(news(), ElementsAre("refresh")) << "reordered folders follow the batch";
}

TEST_F(InvalidationTest, MethodIsAnnouncedAtOnceToTheClassSystemAndTheHost) {
    for (char const* file : {"a/@double/known.g", "a/@double/unheard_of.g", "a/plain.g"})
        write(file);
    // Giving known an index beforehand makes the difference: its method is announced to the class
    // system and to the host, whereas unheard_of, which has no index yet, reaches the class system
    // alone. The host hears of known through refresh_notification even though the listener works
    // per function.
    index("known");
    index("plain");
    listen(PerFunction);
    listen_to_class_system();

    set_path(lang + ":a");
    std::string const in_double = "/" + std::to_string(class_index("double"));
    EXPECT_THAT(news(), ElementsAre("note plain/18", "note known" + in_double,
                                    "refresh known" + in_double, "note unheard_of" + in_double));
}

TEST_F(InvalidationTest, BuiltinMethodYieldsWhileItsFolderIsOffThePath) {
    restart_with_builtin_method("method");
    write("a/@double/method.g");
    set_path(lang + ":a");
    EXPECT_EQ(resolve("method", {"double"}), "builtin");
    listen_to_class_system();
    // Looks the method up from inside the notice, which proves that the new answer already holds
    // while the class system is being told. The result bypasses hear(), which would call this
    // reaction again without end.
    reaction = [this] { heard.push_back(resolve("method", {"double"})); };

    std::string const notice = "forget method/" + std::to_string(class_index("double"));
    set_path("a");
    EXPECT_THAT(news(), ElementsAre(notice, "a/@double/method.g"));
    EXPECT_EQ(resolve("method", {"double"}), "a/@double/method.g");

    set_path(lang + ":a");
    EXPECT_THAT(news(), ElementsAre(notice, "builtin"));
    EXPECT_EQ(resolve("method", {"double"}), "builtin");
}

TEST_F(InvalidationTest, PrivateTableFilledOffThePathIsDroppedWhenItsFolderComes) {
    write("a/private/caller.g");
    Gfh_GANTRO_fn* const caller = function("a/private/caller.g");
    EXPECT_EQ(file_of(lookup("helper", caller)), "error");

    // The failed lookup has filled the private table without helper, and no refresh follows this
    // write, so the arrival of folder a has to make the dispatcher read the table anew.
    write("a/private/helper.g");
    set_path("a");
    EXPECT_EQ(file_of(lookup("helper", caller)), "a/private/helper.g");
}

TEST_F(InvalidationTest, RefreshReachesThePrivateFolderOfAFunctionOffThePath) {
    write("never/caller.g");
    write("left/caller.g");
    set_path("left");
    // Loading the caller while its folder is on the path makes left a folder that was there and
    // has gone, in contrast to never, which has not been on it.
    function("left/caller.g")->get_LoadModule()->load();
    set_path("");

    for (std::string const folder : {"never", "left"}) {
        Gfh_GANTRO_fn* const caller = function(folder + "/caller.g");
        caller->get_LoadModule()->load();
        auto const after_refresh = [&](char const* name) {
            refresh();
            return file_of(lookup(name, caller));
        };
        // The first round creates the private folder along with its file; the second adds a file
        // to a folder that is already known.
        for (char const* name : {"first", "second"}) {
            EXPECT_EQ(after_refresh(name), "error");
            std::string const file = folder + "/private/" + name + ".g";
            write(file);
            EXPECT_EQ(after_refresh(name), file);
        }
        // Three further steps: one file goes, then the whole folder with second still in it, then
        // the folder comes back.
        remove(folder + "/private/first.g");
        EXPECT_EQ(after_refresh("first"), "error");
        remove(folder + "/private");
        EXPECT_EQ(after_refresh("second"), "error");
        write(folder + "/private/first.g");
        EXPECT_EQ(after_refresh("first"), folder + "/private/first.g");
    }
}

TEST_F(InvalidationTest, RefreshSparesUnchangedFilesOnlyWithTheHostsStack) {
    for (bool const stacks : {true, false}) {
        // The world is stopped before the option changes, so that the next one starts with the new
        // value.
        stop();
        options.stacks = stacks;
        remove("a");
        for (char const* file : {"a/kept.g", "a/edited.g", "a/outranked.g"}) write(file, "1");
        // Registers .w as a further kind of function file, which lets a/outranked.w win over the
        // unchanged a/outranked.g below.
        dispatcher().set_Constructor(intern(u".w"), 1'000'000, nullptr,
                                     test::FakeFileModule::Create);
        set_path("a");
        run("kept\nedited\noutranked");
        listen(PerFunction);
        news();

        // The new text is longer than the old "1", so the file differs in size as well as in
        // content.
        write("a/edited.g", "22");
        write("a/outranked.w");
        refresh();
        std::vector<std::string> expected{"rebind a/edited.g", "rebind a/outranked.g"};
        // Without the host's stacks the refresh drops kept as well, although its file is the same
        // as before.
        if (!stacks) expected.push_back("rebind a/kept.g");
        EXPECT_THAT(news(), testing::UnorderedElementsAreArray(expected));
        EXPECT_EQ(resolve("outranked"), "a/outranked.w");
    }
}

TEST_F(InvalidationTest, FileThatClashesWithABuiltinIsWarnedOfOutsideItsOwnFolder) {
    for (char const* file : {"a/disp.g", "a/@double/disp.g", "a/+p/disp.g"}) write(file);
    root.write("toolbox/lang/disp.g");
    // Emptying the path first makes both folders arrive anew once the clashing files are in place.
    set_path("");

    set_path(lang + ":a");
    // Four files are called disp, but one warning is due, for a/disp.g. The file in lang lies in
    // the builtin's own folder, and those in @double and +p are a method and a package function.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].id, "GANTRO:dispatcher:nameConflict");
}

TEST_F(InvalidationTest, RemovedBuiltinFolderIsCheckedAgainByTheOrdinaryEndOnly) {
    // Announces the removal of the builtin folder without changing the host's path, sends the
    // given reasons, and returns whether disp still counts as being on the path.
    auto const on_path_after = [&](std::initializer_list<Gdispatcher::InvalidateReason> reasons) {
        dispatcher().PathEventAdded(Gdispatcher::EntryRemoved, *entry(lang));
        for (auto const reason : reasons) dispatcher().PathEventAdded(reason);
        return dispatcher().isBuiltinOnPath(index("disp"));
    };

    EXPECT_TRUE(on_path_after({Gdispatcher::PathChangeEnd}));
    EXPECT_FALSE(on_path_after({Gdispatcher::PathChangeEndNoBuiltinRecheck}));
    // After a plain begin the ordinary end no longer brings the folder back; the begin that keeps
    // builtin folders lets it do so, even from the state left by this call.
    EXPECT_FALSE(on_path_after({Gdispatcher::PathChangeBegin, Gdispatcher::PathChangeEnd}));
    EXPECT_TRUE(on_path_after(
        {Gdispatcher::PathChangeBeginKeepBuiltinFolders, Gdispatcher::PathChangeEnd}));
}

TEST_F(InvalidationTest, OtherReasonsClearEverythingEvenWhenAHookThrows) {
    write("a/f.g");
    write("a/g.g");
    set_path("a");
    resolve("f");
    resolve("g");
    listen(PerFunction);
    reaction = [] { throw std::runtime_error("hook"); };

    // The event is sent directly and not through the event manager, so the exception reaches the
    // caller and no "error" is recorded. The hook throws at f, yet the entry of g must be gone
    // too.
    EXPECT_THROW(dispatcher().PathEventAdded(Gdispatcher::OpaqueLoadModulesCleared),
                 std::runtime_error);
    EXPECT_THAT(news(), ElementsAre("rebind a/f.g"));
    EXPECT_EQ(dispatcher().cache_lookup(index("g"), {}), nullptr);
}

TEST_F(InvalidationTest, ModuleWithoutAMainFunctionIsPassedOver) {
    write("a/f.g");
    set_path("a");
    // No file a/empty.g was written, so this module has no main function. The search for handles
    // from folder a has to step over it and still drop f.
    new Glm_file(&dispatcher(), intern(upath("a/empty.g")));
    resolve("f");

    set_path(lang);
    EXPECT_EQ(resolve("f"), "error");
}

TEST_F(InvalidationTest, NewMethodOfAPackagesClassReplacesACachedFunction) {
    write("a/m.g");
    write("a/+p/@C/C.g");
    set_path("a");
    // With no method m in the class, the call for p.C caches the plain function. The method file
    // added next must displace that entry although a/m.g itself is unchanged.
    EXPECT_EQ(resolve("m", {"p.C"}), "a/m.g");

    write("a/+p/@C/m.g");
    refresh();
    EXPECT_EQ(resolve("m", {"p.C"}), "a/+p/@C/m.g");
}

TEST_F(InvalidationTest, PlainFolderBelowAPlusSignIsNoPackage) {
    write("a/f.g");
    write("+home/b/f.g");
    set_path("a");
    resolve("f");

    // The plus sign belongs to the parent folder, so b is an ordinary folder and its f.g must
    // replace the cached a/f.g.
    set_path("+home/b:a");
    EXPECT_EQ(resolve("f"), "+home/b/f.g");
}

TEST_F(InvalidationTest, BuiltinFolderIsRecognisedBehindALink) {
    write("a/disp.g");
    stop();
    // The path keeps naming lang, which is now a link to the real folder elsewhere. The dispatcher
    // must recognise the builtins by either name, both when the folder comes and when it leaves.
    std::filesystem::rename(lang, path("elsewhere"));
    std::filesystem::create_directory_symlink(path("elsewhere"), lang);
    set_path(lang + ":a");
    EXPECT_EQ(resolve("disp"), "builtin");
    EXPECT_TRUE(dispatcher().isBuiltinOnPath(index("disp")));

    set_path("a");
    EXPECT_EQ(resolve("disp"), "a/disp.g");
}

TEST_F(InvalidationTest, HooksThatKeepThrowingLeaveNothingStale) {
    write("a/f.g", "'old f'");
    write("a/main.g", "helper");
    write("a/helper.g", "'public'");
    write("b/f.g", "'new f'");
    write("b/@double/f.g", "'method'");
    set_path("a:" + lang);
    run("f\nf(1)\nmain");
    listen(PerFunction);
    listen_to_class_system();
    reaction = [] { throw std::runtime_error("hook"); };

    // Nothing announces this file, and a stays on the path throughout. The later run must still
    // prefer it to the public helper that main has cached.
    write("a/private/helper.g", "'private'");
    set_path("b:a");
    // The hook throws at each notice, yet the whole path change surfaces as one error.
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "error"), 1);
    EXPECT_THAT(heard, Contains("note f/" + std::to_string(class_index("double"))));
    // The prefix "re" covers both "refresh" and "rebind", so this says that the host's listener
    // heard nothing.
    EXPECT_THAT(heard, testing::Not(Contains(testing::StartsWith("re"))));
    EXPECT_EQ(run("f\nf(1)\nmain"), "new f\nmethod\nprivate");

    set_path("b:" + lang);
    EXPECT_TRUE(dispatcher().isBuiltinOnPath(index("disp")));
    set_path("");
    EXPECT_FALSE(dispatcher().isBuiltinOnPath(index("disp")));
}

TEST_F(InvalidationTest, FailedEventSilentlyEmptiesEvenWhatItDidNotConcern) {
    write("a/main.g", "helper");
    write("a/private/helper.g", "'private'");
    for (char const* file : {"a/f.g", "b/f.g"}) write(file);
    set_path("a");
    run("main");
    resolve("f");
    ASSERT_NE(dispatcher().cache_lookup(index("main"), {}), nullptr);
    // The reference is held across the failed event, which empties the table but leaves the object
    // in place.
    GPrivatesTuple const& privates = *dispatcher().private_folders.at(intern(upath("a/private")));
    ASSERT_EQ(privates.state(), PrivateTableState::Filled);
    listen(PerFunction);
    reaction = [] { throw std::runtime_error("hook"); };

    set_path("b:a");
    EXPECT_THAT(news(), ElementsAre("rebind a/f.g", "error"));
    // Neither main nor its private helper is touched by folder b. They are emptied because the
    // hook failed, and without a notice: news() held nothing about them.
    EXPECT_EQ(dispatcher().cache_lookup(index("main"), {}), nullptr);
    EXPECT_EQ(privates.state(), PrivateTableState::Empty);
}

TEST_F(InvalidationTest, WhatAHookFindsInALeavingFolderIsForgotten) {
    for (char const* file : {"a/f.g", "a/g.g", "b/disp.g"}) write(file);
    set_path(lang + ":a:b");
    resolve("f");
    listen(PerFunction);
    // Runs at the rebind of f, while a and lang are leaving. Whatever these lookups keep from the
    // two folders must be gone when the event ends, so that g fails and disp comes from b.
    reaction = [this] {
        resolve("g");
        resolve("disp");
    };

    set_path("b");
    EXPECT_EQ(resolve("g"), "error");
    EXPECT_EQ(resolve("disp"), "b/disp.g");
}

// The lookup stands for a hook's, which runs while the folder is announced as removed.
TEST_F(InvalidationTest, HostHearsOfWhatALookupKeptFromALeavingFolder) {
    write("a/disp.g");
    set_path("a:" + lang);
    for (auto const& [mode, notice] :
         {std::pair{Batched, "refresh disp"}, std::pair{PerFunction, "rebind a/disp.g"}}) {
        // In the second round this deletes the first listener, which records "deleted"; news()
        // then clears that away.
        listen(mode);
        news();
        dispatcher().PathEventAdded(Gdispatcher::PathChangeBegin);
        dispatcher().PathEventAdded(Gdispatcher::EntryRemoved, *entry(path("a")));
        // The host's path still contains a, as only the dispatcher was told of the removal. The
        // lookup therefore caches the leaving file again, and the host hears of it at the end of
        // the change, not before.
        ASSERT_EQ(resolve("disp"), "a/disp.g");
        EXPECT_THAT(news(), IsEmpty());

        dispatcher().PathEventAdded(Gdispatcher::PathChangeEnd);
        EXPECT_THAT(news(), ElementsAre(notice));
        EXPECT_EQ(dispatcher().cache_lookup(index("disp"), {}), nullptr);
    }
}

TEST_F(InvalidationTest, RebindOfAllReachesLoadedModulesAndTheirSubscribers) {
    stop();
    options.load_file_kind = false;
    write("loaded.g");
    auto* loaded = new test::FakeFileModule(dispatcher(), upath("loaded.g"));
    new test::FakeFileModule(dispatcher(), upath("unloaded.g"));
    loaded->load();
    loaded->main->add_rebind_event_subscriber([this] { heard.push_back("subscriber"); });
    listen(Batched);
    // The module list grows by 2000 while the dispatcher is going through it. The sweep must
    // survive that and must not announce the newcomers.
    reaction = [this] {
        for (int i = 0; i < 2000; ++i) new test::FakeModule(dispatcher());
    };

    dispatcher().NotifyOfFunctionRebindForAllFunctions();
    // A rebind of everything arrives function by function even in batched mode, the host before
    // the subscriber. The module that was not loaded is passed over.
    EXPECT_THAT(news(), ElementsAre("rebind loaded.g", "subscriber"));
}

TEST_F(InvalidationTest, RebindOfAllTellsEachHandleOnceThatLivesWhenItsTurnComes) {
    stop();
    options.load_file_kind = false;
    auto const loaded = [&](char const* file) {
        write(file);
        auto* module = new test::FakeFileModule(dispatcher(), upath(file));
        module->load();
        return module;
    };
    auto* const first = loaded("a.g");
    auto* const second = loaded("b.g");
    second->add_local("b_local");
    second->main->add_rebind_event_subscriber([this] { heard.push_back("subscriber b"); });
    loaded("c.g")->main->add_rebind_event_subscriber([this] { heard.push_back("subscriber c"); });
    second->delete_on_unload();
    listen(Batched);
    bool acted = false;
    reaction = [&] {
        // Acts once, during the notice for b.g; hear() has already recorded that notice when the
        // reaction runs.
        if (acted || heard.back() != "rebind b.g") return;
        acted = true;
        // Deleting a.g, whose turn is over, must neither skip c.g nor repeat a handle. Clearing
        // b.g in the middle of its own notice takes away b_local and the subscriber, so neither is
        // heard.
        delete first;
        second->clear();
    };

    dispatcher().NotifyOfFunctionRebindForAllFunctions();
    EXPECT_THAT(news(), ElementsAre("rebind a.g", "rebind b.g", "rebind c.g", "subscriber c"));
}

TEST_F(InvalidationTest, FunctionThatTheRebindHookDeletesHearsNoMore) {
    listen(PerFunction);
    auto* const module = new test::FakeModule(dispatcher(), u"/x/f.g");
    Gfh_GANTRO_fn* const function = module->add("f");
    function->add_rebind_event_subscriber([this] { heard.push_back("subscriber"); });
    bool deleted = false;
    reaction = [&] {
        // The flag keeps a second notice from deleting the module twice.
        if (!std::exchange(deleted, true)) delete module;
    };

    // The function is deleted during this call, so it must not be used afterwards, neither here
    // nor by the dispatcher to reach the subscriber.
    function->set_public(false);
    EXPECT_TRUE(deleted);
    EXPECT_THAT(news(), ElementsAre("rebind /x/f.g"));
}

TEST_F(InvalidationTest, NotificationObjectIsDeletedWhenAnotherTakesItsPlace) {
    Listener* const listener = listen(Batched);
    // Handing over the object that is already installed must not delete it.
    dispatcher().takeOwnershipOfPathNotification(listener);
    EXPECT_THAT(news(), IsEmpty());

    dispatcher().takeOwnershipOfPathNotification(&Gdispatcher::gdpnDefault);
    EXPECT_THAT(news(), ElementsAre("deleted"));
    // The dispatcher's own flag follows the object it holds, so batching ends with the batched
    // listener.
    EXPECT_FALSE(dispatcher().use_refresh_notification);
}

}  // namespace
