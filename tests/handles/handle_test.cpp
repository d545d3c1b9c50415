/*
 * Exercises function handles through fake modules: how a name finds them, what renaming,
 * withdrawal and deletion leave behind, and how they keep imports and breakpoints. Many tests give
 * the dispatcher a path notification whose hook runs in the middle of such a change and looks
 * names up or deletes the very module concerned. Afterwards they compare the lookup results, the
 * module list and the order of `events`. The order of set-up matters in these tests: a hook is
 * armed just before the change under test, so that notices from the preparation do not set it off.
 */
#include <boost/signals2/connection.hpp>
#include <boost/signals2/slot.hpp>

#include "dispatcher/FuncidxTuple.hpp"
#include "tests/handles/fixture.hpp"

namespace test {
namespace {

// Copies the C strings, so that the matchers compare text and not addresses.
std::vector<std::string> texts(std::vector<char const*> const& names) {
    return {names.begin(), names.end()};
}

TEST_F(HandleTest, OnlyAPublicTopLevelFunctionIsFoundByName) {
    // Being public is not enough: `local` says it is public, yet its parent keeps it out of reach
    // by name. `get_ancestor` climbs to the outermost function, here from `deep` over `local` to
    // `f`, and gives `f` itself for `f`.
    auto* local = module->add("local", {}, {.parent = f});
    EXPECT_TRUE(local->is_public());
    EXPECT_TRUE(lookup("local")->is_error());
    EXPECT_EQ(module->add("deep", {}, {.parent = local})->get_ancestor(), f);
    EXPECT_EQ(f->get_ancestor(), f);

    f->set_public(true);
    EXPECT_EQ(lookup("f"), f);
    f->set_public(false);
    EXPECT_TRUE(lookup("f")->is_error());
}

TEST_F(HandleTest, NewAspectsLeaveNoOldEntryBehind) {
    EXPECT_EQ(lookup("f"), f);
    // Setting the same name again must not enter the handle twice, or the renaming to `g` would
    // leave one entry for `f` behind.
    f->set_aspects(index("f"), 0, true, false, false);
    f->set_aspects(index("g"), 0, true, false, false);
    EXPECT_TRUE(lookup("f")->is_error());
    EXPECT_EQ(lookup("g"), f);

    // Deletion has to remove the entry under the current name; a lookup of `g` would otherwise
    // return a dangling pointer.
    delete f;
    EXPECT_TRUE(lookup("g")->is_error());
}

TEST_F(HandleTest, AMainFunctionNamedAfterItsClassIsTheConstructor) {
    write("a/+pkg/@Cls/m.g");
    set_path("a");
    int const typeidx = class_index("pkg.Cls");
    auto const becomes_static = [&](Gfh_GANTRO_fn* function) {
        // The flag is cleared first, so a true result can come only from `set_typeidx`.
        function->set_static(false);
        function->set_typeidx(typeidx);
        return function->is_static();
    };
    auto const file = [&](char const* name) {
        return new FakeFileModule(dispatcher(), upath(name));
    };

    // This case meets every condition: the main function of a file module, outside the class
    // folder, named `Cls` like the last part of `pkg.Cls`. The next four each break one of them:
    // the file lies in `@Cls`, the function is local, the module is no file module, or the case
    // differs.
    EXPECT_TRUE(becomes_static(file("b/Cls.g")->main));
    EXPECT_FALSE(becomes_static(file("b/@Cls/Cls.g")->main));
    EXPECT_FALSE(becomes_static(file("b/other.g")->add_local("Cls")));
    EXPECT_FALSE(becomes_static((new FakeModule(dispatcher(), upath("c/Cls.g")))->add("Cls")));
    EXPECT_FALSE(becomes_static(file("b/cls.g")->main));
    dispatcher().case_sensitive_class_names = false;
    EXPECT_TRUE(becomes_static(file("b/CLS.g")->main));
}

TEST_F(HandleTest, TheClearEventFiresOnceTheHandleIsOutOfReach) {
    // The subscriber looks its own handle up, so the "error" expected below shows that the name
    // was already gone when the event fired.
    f->add_clear_event_subscriber([&] { events.push_back(file_of(lookup("f"))); });
    f->add_clear_event_subscriber(std::function<void()>(note("withdrawn"))).disconnect();
    call(lookup("f"), 0);
    // Clearing the module unloads it but keeps the handle, so the clear event stays silent until
    // the handle itself is deleted.
    module->clear();
    EXPECT_THAT(events, IsEmpty());

    delete f;
    EXPECT_THAT(events, ElementsAre("error"));
}

/// A host whose rebind hook looks names up and deletes one module, once, if that is still listed.
struct HandleHookTest : HandleTest {
    HandleHookTest() {
        dispatcher().takeOwnershipOfPathNotification(new Rebinds([this] {
            for (char const* name : {"f", "g", "disp"}) lookup(name);
            // `doomed` is emptied before the deletion starts, because the deletion sends notices
            // that enter this hook again. A module that is already going is not listed, which
            // keeps it from being deleted twice.
            if (doomed && is_listed(doomed)) delete std::exchange(doomed, nullptr);
        }));
    }

    Glm_GANTRO_fn_impl* doomed = module;
};

TEST_F(HandleHookTest, AHandleThatGoesMayHaveItsModuleDeletedMeanwhile) {
    // The notice about `g` makes the hook delete the module that owns it. The outer deletion must
    // then finish without touching the module again.
    delete module->add("g");
    EXPECT_EQ(doomed, nullptr);
    EXPECT_FALSE(is_listed(module));
    EXPECT_TRUE(lookup("f")->is_error());
    EXPECT_TRUE(lookup("g")->is_error());
}

TEST_F(HandleHookTest, AModuleThatIsBeingDeletedIsNoLongerListed) {
    module->add("g");
    // The module now deletes itself when it is unloaded, so `clear` sets off the deletion and the
    // hook runs in the middle of it.
    module->delete_on_unload();
    module->load();
    EXPECT_TRUE(module->clear());
    // Still set: the hook did not find the module in the list and so left it alone.
    EXPECT_EQ(doomed, module);
    EXPECT_FALSE(is_listed(module));
    EXPECT_TRUE(lookup("g")->is_error());
}

TEST_F(HandleHookTest, AHandleWhoseModuleGoesWhileItIsMadeIsNotMade) {
    // `disp` is also a builtin, so the new handle shadows it and a notice goes out while the
    // handle is being made. The hook deletes the module, and `add` has to fail instead of
    // returning a handle without one.
    EXPECT_EQ(error_of([&] { module->add("disp"); }).id, "GANTRO:UndefinedFunction");
    EXPECT_EQ(doomed, nullptr);
    EXPECT_EQ(file_of(lookup("disp")), "builtin");
    EXPECT_TRUE(lookup("f")->is_error());
}

TEST_F(HandleTest, AHookThatDestroysWhatItFindsNeverFindsAHandleThatIsGoing) {
    struct Destroyer : gdPathNotification {
        explicit Destroyer(HandleTest& test) : test(test) {}
        void destroy_g() {
            // `as_gantro_fn` gives null for an error handle, so nothing is deleted once `g` is out
            // of reach. Finding a handle that is already going would delete it twice.
            if (auto* function = test.lookup("g")->as_gantro_fn()) delete function;
        }
        void function_rebind_notification(Gfh_GANTRO_fn*) override { destroy_g(); }
        void function_delete_notification(Gfh_GANTRO_fn*) override { destroy_g(); }
        HandleTest& test;
    };
    dispatcher().takeOwnershipOfPathNotification(new Destroyer(*this));
    // A handle can go by itself or along with its module; the hook must miss it on both ways.
    std::function<void(FakeModule*, FakeFunction*)> const goings[] = {
        [](FakeModule*, FakeFunction* g) { delete g; },
        [](FakeModule* owner, FakeFunction*) { delete owner; },
    };
    for (auto const& going : goings) {
        auto* owner = new FakeModule(dispatcher(), u"/m/g.x");
        going(owner, owner->add("g"));
        EXPECT_TRUE(lookup("g")->is_error());
    }
}

TEST_F(HandleTest, ADeletedModuleTellsOfItsHandlesWhileTheyAreWhole) {
    struct Wholeness : gdPathNotification {
        explicit Wholeness(std::vector<std::string>& events) : events(events) {}
        void function_rebind_notification(Gfh_GANTRO_fn* function) override {
            // The cast succeeds only while the `FakeFunction` part of the object exists. Once that
            // destructor has ended, the object counts as its base class and the cast gives null.
            events.push_back(dynamic_cast<FakeFunction*>(function) ? "whole" : "in part");
        }
        std::vector<std::string>& events;
    };
    dispatcher().takeOwnershipOfPathNotification(new Wholeness(events));
    module->add("g");
    delete module;
    // One notice each for `f` and `g`.
    EXPECT_THAT(events, ElementsAre("whole", "whole"));
}

TEST_F(HandleTest, ArgumentCountsDoNotApply) {
    auto const error = error_of([&] { module->add("uncounted")->narginout(nullptr, nullptr); });
    EXPECT_EQ(error.id, "GANTRO:narginout:doesNotApply");
    EXPECT_THAT(error.text, HasSubstr("uncounted"));
}

TEST_F(HandleTest, OnlyAChangeOfImportsIsAnnounced) {
    dispatcher().takeOwnershipOfPathNotification(new Rebinds(note("host")));
    f->add_rebind_event_subscriber(std::function<void()>(note("subscriber")));
    auto const announces = [&](std::function<void()> const& change) {
        events.clear();
        change();
        // Also fixes the order: the host hears of a change before the function's own subscribers
        // do, and each hears once.
        EXPECT_THAT(events, testing::AnyOf(IsEmpty(), ElementsAre("host", "subscriber")));
        return !events.empty();
    };
    std::string const copy = "p.f";

    // With no imports there is nothing to erase, hence no change to announce.
    EXPECT_FALSE(announces([&] { f->erase_imports(); }));
    EXPECT_TRUE(announces([&] { f->add_star_based_import("p.*"); }));
    EXPECT_FALSE(announces([&] { f->add_star_based_import("p.*"); }));
    EXPECT_TRUE(announces([&] { f->erase_imports(); }));
    EXPECT_THAT(f->get_star_based_imports(), IsEmpty());
    EXPECT_TRUE(announces([&] { f->add_import("p.f"); }));
    // `copy` has the same text at another address, so a repeated import must be recognised by its
    // text.
    EXPECT_FALSE(announces([&] { f->add_import(copy.c_str()); }));
}

TEST_F(HandleTest, AHandleThatTheHostDeletesWhenToldOfAChangeTellsNoMore) {
    FakeModule* doomed = nullptr;
    dispatcher().takeOwnershipOfPathNotification(new Rebinds([&] {
        if (FakeModule* const module = std::exchange(doomed, nullptr)) {
            // Together these two calls make the module delete itself, and its function with it,
            // while that function is still announcing its change.
            module->delete_on_unload();
            module->clear();
        }
    }));
    struct Change {
        void (*make)(Gfh_GANTRO_fn&);
        bool is_public;
    };
    // `set_public(false)` needs a function that is public to begin with, and `erase_imports` needs
    // the `p.old` added below; otherwise neither would be a change.
    for (auto const& [make, is_public] : {
             Change{[](Gfh_GANTRO_fn& function) { function.add_import("p.new"); }, false},
             Change{[](Gfh_GANTRO_fn& function) { function.add_star_based_import("p.*"); }, false},
             Change{[](Gfh_GANTRO_fn& function) { function.erase_imports(); }, false},
             Change{[](Gfh_GANTRO_fn& function) { function.set_public(false); }, true},
         }) {
        auto* const module = new FakeModule(dispatcher());
        FakeFunction* const function = module->add("doomed", {}, {.is_public = is_public});
        function->add_import("p.old");
        function->add_rebind_event_subscriber(std::function<void()>(note("rebind")));
        function->add_clear_event_subscriber(std::function<void()>(note("clear")));
        module->load();
        events.clear();
        // Armed only now, since adding the function and its import may send notices of their own.
        doomed = module;

        make(*function);
        // No "rebind" appears: the handle is gone when the host returns, so it must not go on to
        // its own subscribers. "clear" comes from its deletion.
        EXPECT_THAT(events, ElementsAre("clear"));
        EXPECT_FALSE(is_listed(module));
    }
}

/// A host whose rebind hook deletes one module, once, and then runs `afterwards`.
struct DeletingHookTest : HandleTest {
    DeletingHookTest() {
        dispatcher().takeOwnershipOfPathNotification(new Rebinds([this] {
            if (Glm_GANTRO_fn_impl* const module = std::exchange(doomed, nullptr)) {
                if (is_listed(module)) delete module;
                afterwards();
            }
        }));
    }

    Gfh_GANTRO_fn* disp() { return dispatcher().getBuiltinByName(u"disp"); }

    Glm_GANTRO_fn_impl* doomed = nullptr;
    // By default a name is looked up right after the deletion, so that the table is read, and can
    // be filled anew, before the interrupted change resumes.
    std::function<void()> afterwards = [this] { lookup("disp"); };
};

/// A function that is made where the last one was, as an allocator may do.
struct Reborn : FakeFunction {
    using FakeFunction::FakeFunction;
    // Returns the same buffer every time: a second object gets the address of the first, which
    // must have been destroyed before.
    static void* operator new(std::size_t) { return &storage; }
    static void operator delete(void*) {}

    // `sizeof(Reborn)` is not available inside the class itself, so the base size plus some spare
    // room is used and a `static_assert` in the test confirms that it suffices.
    alignas(FakeFunction) static inline std::byte storage[sizeof(FakeFunction) + 64];
};

TEST_F(DeletingHookTest, AHandleThatGoesWhileItsAspectsChangeIsNeitherEnteredNorWritten) {
    int const disp_index = index("disp");
    int const other_index = index("other");
    struct Change {
        char const* what;
        char const* name;
        bool is_public;
        std::function<void(FakeFunction&)> make;
    };
    // Each change touches the table entry of `disp` or `other` and sends a notice on the way. The
    // hook then deletes the function's module, so the rest of the change must neither enter the
    // handle in the table nor write to its members.
    Change const changes[] = {
        {"made public", "disp", false, [](FakeFunction& h) { h.set_public(true); }},
        {"withdrawn", "disp", true, [](FakeFunction& h) { h.set_public(false); }},
        {"renamed to shadow", "other", false,
         [&](FakeFunction& h) { h.set_aspects(disp_index, 0, true, false, true); }},
        {"renamed away", "disp", true,
         [&](FakeFunction& h) { h.set_aspects(other_index, 0, true, false, true); }},
        {"renamed while cached", "other", true,
         [&](FakeFunction& h) {
             // This lookup puts the handle in the cache under its old name, so that the renaming
             // has a cached entry to deal with.
             lookup("other");
             h.set_aspects(disp_index, 0, false, false, true);
         }},
    };
    for (auto const& [what, name, is_public, make] : changes) {
        SCOPED_TRACE(what);
        auto* const owner = new FakeModule(dispatcher(), u"/m/doomed.x");
        FakeFunction* const function = owner->add(name, {}, {.is_public = is_public});
        function->add_clear_event_subscriber(std::function<void()>(note("clear")));
        events.clear();
        doomed = owner;

        make(*function);
        EXPECT_THAT(events, ElementsAre("clear"));
        // Proves that the hook ran; without the deletion the checks below would say nothing.
        EXPECT_EQ(doomed, nullptr);
        // Only the builtin is left among the public functions of `disp`, so the deleted handle was
        // not entered late.
        EXPECT_THAT(RecordOf(dispatcher(), disp_index).publics, ElementsAre(disp()));
        EXPECT_EQ(file_of(lookup("disp")), "builtin");
        EXPECT_TRUE(lookup("other")->is_error());
    }
}

TEST_F(DeletingHookTest, AHandleMadeWhereOneWentWhileLeavingTheTableKeepsItsPlace) {
    static_assert(sizeof(Reborn) <= sizeof(Reborn::storage));
    Reborn* newcomer = nullptr;
    // Runs inside the notice, after `going` has been destroyed, so the new handle takes over its
    // storage and is entered under the same name.
    afterwards = [&] { newcomer = new Reborn(new FakeModule(dispatcher()), index("disp")); };
    auto* const owner = new FakeModule(dispatcher(), u"/m/doomed.x");
    Reborn* const going = new Reborn(owner, index("disp"));
    EXPECT_EQ(lookup("disp"), going);

    doomed = owner;
    going->set_public(false);
    // Fatal on purpose: the next check means something only if both handles had the same address.
    ASSERT_EQ(static_cast<void*>(newcomer), static_cast<void*>(going));
    // Had the withdrawal resumed by removing whatever has the old address, it would have taken the
    // newcomer out of the table.
    EXPECT_EQ(lookup("disp"), newcomer);
}

TEST_F(HandleTest, AHandleCannotBeFoundWhileItIsBeingMade) {
    module->add("G");
    lookup("G");  // its cached handle is told of the new spelling
    bool armed = true;
    dispatcher().takeOwnershipOfPathNotification(new Rebinds([&] {
        if (!armed) return;
        Gfunction_handle* const found = lookup("g");
        events.push_back(file_of(found));
        // Deleting what is found turns an early entry into a visible failure, as the handle would
        // be destroyed while it is still being made.
        if (!found->is_error()) delete found->as_gantro_fn();
    }));
    FakeFunction* const g = module->add("g");
    armed = false;
    EXPECT_THAT(events, ElementsAre("error"));
    EXPECT_EQ(lookup("g"), g);
}

TEST_F(HandleTest, InheritedImportsComeFirstAndAreReadOncePerErasure) {
    struct Heir : FakeFunction {
        using FakeFunction::FakeFunction;
        // Stands in for a kind that inherits imports; the test changes `inherited` later to see
        // when it is read again.
        void ForEachImport(std::function<void(char const*)> const& visit) const override {
            for (char const* name : inherited) visit(name);
        }
        std::vector<char const*> inherited = {"p.b", "p.c"};
    };
    auto* heir = new Heir(module, index("heir"));
    heir->add_import("p.a");
    heir->add_import("p.b");
    // `p.b` is both inherited and added, and is listed once, at its inherited place.
    EXPECT_THAT(texts(heir->get_imports(true)), ElementsAre("p.b", "p.c", "p.a"));

    heir->inherited = {"q.x"};
    heir->add_import("p.d");
    // The inherited names were kept from the first reading, so `q.x` does not show yet, while the
    // newly added `p.d` does.
    EXPECT_THAT(texts(heir->get_imports(true)), ElementsAre("p.b", "p.c", "p.a", "p.d"));
    EXPECT_THAT(texts(heir->get_imports(false)), ElementsAre("p.a", "p.b", "p.d"));

    heir->erase_imports();
    // Erasing drops the function's own imports and the kept inherited ones, so this call asks
    // `ForEachImport` again and gets `q.x`.
    EXPECT_THAT(texts(heir->get_imports(true)), ElementsAre("q.x"));
}

TEST_F(HandleTest, AKindMayAddImportsWhileItIsAskedForTheInheritedOnes) {
    struct Lazy : FakeFunction {
        using FakeFunction::FakeFunction;
        void ForEachImport(std::function<void(char const*)> const& visit) const override {
            // Loading runs `on_load`, which adds `p.own` to this same function while its imports
            // are being collected. The collection must cope with that and still put the inherited
            // name first.
            get_LoadModule()->load();
            visit("p.inherited");
        }
    };
    auto* lazy = new Lazy(module, index("lazy"));
    module->on_load = [&] { lazy->add_import("p.own"); };
    EXPECT_THAT(texts(lazy->get_imports(true)), ElementsAre("p.inherited", "p.own"));
}

TEST_F(HandleTest, ABreakpointCanStandOnlyAtTheEntry) {
    EXPECT_EQ(error_of([&] { f->set_breakpoint("3", ""); }).id,
              "GANTRO:dbstop:lineNumberNotApplicable");
    // Clearing succeeds without a breakpoint too, and gives no warning.
    EXPECT_TRUE(f->clearAllBreakPoints());
    EXPECT_FALSE(f->hasBreakPoint());
    EXPECT_THAT(warnings, IsEmpty());

    f->setBreakPoint(0, 0, "x>1", true);
    EXPECT_TRUE(f->hasBreakPoint() && f->isBreakPointFreezed());
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].id, "GANTRO:Debugger:dbstopForNonGfunction");

    f->clear_breakpoint("");
    EXPECT_FALSE(f->hasBreakPoint() || f->isBreakPointFreezed());
    // The condition outlives the breakpoint, so a condition alone does not show that one is set;
    // `hasBreakPoint` does.
    EXPECT_EQ(f->getBreakpointCondition(), "x>1");
}

TEST_F(HandleTest, AReporterDescribesTheBreakpointAsItWas) {
    Gfh_GANTRO_fn::BreakpointReporters reporters;
    f->setBreakPoint(0, 0, nullptr, false);
    f->report_breakpoints(u"plain", reporters);
    f->set_breakpoint("", "é>1");
    f->report_breakpoints(u"f", reporters);
    f->clearAllBreakPoints();
    // A cleared breakpoint adds no reporter, so `reporters.back()` below is the one for `f`.
    f->report_breakpoints(u"cleared", reporters);

    std::basic_ostringstream<char16_t> text;
    // Both breakpoints are gone by now, so the text has to come from what each reporter kept when
    // it was made.
    for (auto const& reporter : reporters) reporter->print(text);
    EXPECT_EQ(narrow(text.str()),
              "Breakpoint is set for plain.\nBreakpoint is set for f.\n"
              "  Breakpoint for f has conditional expression \"é>1\".\n");

    char const* const fields[] = {"a", "b", "c", "d", "e", "f", "g"};
    Gprotected_gxArray const rows(gxCreateStructMatrix(2, 1, fields));
    // Fills the second element of the 2-by-1 struct. The field names are arbitrary, so the values
    // must be placed by position.
    reporters.back()->fill_row(rows.get(), 1);
    for (char const* field : fields) {
        gxArray_tag const* value = gxGetField(rows.get(), 1, field);
        events.push_back(gxGetClassName(value) + std::to_string(gxGetNumberOfElements(value)));
    }
    EXPECT_THAT(events,
                ElementsAre("char1", "char0", "double0", "double0", "cell1", "char3", "cell0"));
}

TEST_F(HandleTest, AReporterRefusesARowThatTheArrayCannotHold) {
    Gfh_GANTRO_fn::BreakpointReporters reporters;
    f->set_breakpoint("", "x>1");
    f->report_breakpoints(u"f", reporters);
    char const* const seven[] = {"a", "b", "c", "d", "e", "f", "g"};
    char const* const three[] = {"a", "b", "c"};

    struct Row {
        char const* what;
        gxArray_tag* breakpoints;
        std::size_t index;
    };
    // Each row breaks one demand: index 1 is past the end of a single element, three fields are
    // too few, and a cell array is no struct even with seven elements.
    for (auto const& [what, breakpoints, index] :
         {Row{"no such element", gxCreateStructMatrix(1, 1, seven), 1},
          Row{"too few fields", gxCreateStructMatrix(1, 1, three), 0},
          Row{"no struct", gxCreateCellMatrix(1, 7), 0}}) {
        SCOPED_TRACE(what);
        Gprotected_gxArray const owner(breakpoints);
        EXPECT_THROW(reporters.front()->fill_row(breakpoints, index), std::logic_error);
    }
}

}  // namespace
}  // namespace test
