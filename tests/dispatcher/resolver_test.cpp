/*
 * Checks which definition a name resolves to when components, imports, context functions and the
 * plain path compete. The fixture builds folders, `describe` turns one into a component,
 * `add_files` writes files and refreshes, and `resolved` names the file that answers a lookup made
 * from the loaded caller. Errors surface late: a failed or conflicting lookup still returns a
 * handle, and the error is raised when that handle is called. `ScriptedClassSystem` injects
 * candidates, refusals and callbacks through plain fields, which a test sets before the lookup
 * they should affect.
 */
#include "g_dispatcher2/resolver.hpp"

#include <filesystem>

#include "dispatcher/handle_watch.hpp"
#include "g_dispatcher2/Gfh_GANTRO_fn_impl.hpp"
#include "tests/support/fake_module.hpp"
#include "tests/support/world.hpp"

namespace {

using namespace Brennvik::Dispatcher;
using namespace Brennvik::GantroComponents;
using Brennvik::PathManagement::GetIRIFromString;
using test::wide;
using testing::EndsWith;

constexpr char kUndefined[] = "GANTRO:UndefinedFunction";
constexpr char kConflict[] = "GANTRO:dispatcher:conflictingFunctionDefinitions";

/// The host's class system, with answers that a test may put before its own.
struct ScriptedClassSystem : host::ClassSystem {
    // Replacing the raiser does not stop the search: the base class is still asked and its answer
    // returned, so a refusal only decides which error is on hand if nothing is found.
    Gfh_GANTRO_fn* FindMethodByName(std::u16string const& name, GArgumentTypeIndexes const& types,
                                    ErrorRaiser& raiser) override {
        if (name == refused_name) raiser = [](auto const&) { host::fail("test:refused", ""); };
        return ClassSystem::FindMethodByName(name, types, raiser);
    }
    Gfh_GANTRO_fn* FindContextFunctionA(std::u16string const& name,
                                        LookupContext const& context) override {
        return a ? a : ClassSystem::FindContextFunctionA(name, context);
    }
    Gfh_GANTRO_fn* FindContextFunctionB(std::u16string const&, LookupContext const&) override {
        return b;
    }
    // The callback runs before `c` is read and on each context searched, which lets tests count
    // searches and delete modules between two contexts.
    Gfh_GANTRO_fn* FindContextFunctionC(std::u16string const&, LookupContext const&) override {
        if (on_context_search) on_context_search();
        return c;
    }

    std::u16string refused_name;
    std::function<void()> on_context_search;
    Gfh_GANTRO_fn *a = nullptr, *b = nullptr, *c = nullptr;
};

/// The path is the folder "path". `caller` is loaded, and lies in the folder of the component
/// "app".
struct ResolverTest : test::DeferredWorldTest {
    // `classes` already exists here, because default member initializers run before the
    // constructor body, so the options and the test share one object.
    ResolverTest() {
        options.class_system = classes;
        work.make_folder("path");
        set_path("path");
        write("app/caller.g", "1");
        caller = function("app/caller.g");
        caller->get_LoadModule()->load();
        ComponentFeature::Set(true);
    }

    IComponentRegistry& registry() { return GetCurrentComponentRegistry(); }

    /// The folder NAME is public, and NAME/inner internal.
    ComponentDescriptor describe(std::string const& name,
                                 std::vector<std::u16string> dependencies = {}) {
        work.make_folder(name + "/inner");
        // The fields follow in the order name, internal folders, public folders, dependencies.
        // Swapping the two folder lists would still compile.
        return {wide(name),
                {GetIRIFromString(upath(name + "/inner"))},
                {GetIRIFromString(upath(name))},
                std::move(dependencies)};
    }

    void add_files(std::initializer_list<char const*> files) {
        for (char const* file : files) write(file, "1");
        refresh();
    }

    std::string resolved(std::string_view name, std::vector<std::string> const& arguments = {}) {
        return file_of(lookup(name, caller, arguments));
    }

    // A failed lookup is stored in the handle, so its id and text can be read only by calling it.
    host::Diagnostic error_of_calling(Gfunction_handle* handle) {
        return error_of([&] { call(handle, 0); });
    }

    std::shared_ptr<ScriptedClassSystem> classes = std::make_shared<ScriptedClassSystem>();
    Gfh_GANTRO_fn* caller;
};

// The files are listed from the strongest step to the weakest: private, internal, class method,
// public, dependency, path, other components. Each pass expects the first file left and then
// removes it, so once app/private/f.g is gone app/inner/f.g must answer.
TEST_F(ResolverTest, EachStepOfTheSearchShadowsTheNext) {
    registry().Register(describe("app", {u"needed"}));
    registry().Register(describe("needed"));
    registry().Register(describe("other"));
    auto const order = {"app/private/f.g", "app/inner/f.g", "path/@Shape/f.g", "app/f.g",
                        "needed/f.g",      "path/f.g",      "other/f.g"};
    add_files(order);
    // The internal folders of other components are out of the caller's reach. Their files still
    // exist after the loop, and yet the last answer is "error".
    add_files({"needed/inner/f.g", "other/inner/f.g", "path/@Shape/Shape.g"});

    for (char const* file : order) {
        EXPECT_EQ(resolved("f", {"Shape"}), file);
        remove(file);
        refresh();
    }
    EXPECT_EQ(resolved("f", {"Shape"}), "error");
}

// app/inner/f.g hides path/f.g only for a caller with a component. No caller, the base function
// and a caller that is no lookup scope all fall through to the path. Private folders do not depend
// on the scope, so `p` is still found.
TEST_F(ResolverTest, OnlyACallerThatIsALookupScopeHasAComponent) {
    registry().Register(describe("app"));
    add_files({"app/inner/f.g", "app/private/p.g", "path/f.g"});
    EXPECT_EQ(file_of(lookup("f")), "path/f.g");
    EXPECT_EQ(file_of(lookup("f", dispatcher().base_function)), "path/f.g");

    caller->set_lookup_scope(false);

    EXPECT_EQ(resolved("f"), "path/f.g");
    EXPECT_EQ(resolved("p"), "app/private/p.g");
}

TEST_F(ResolverTest, APolicyWithoutTheSearchSpaceLeavesOnlyTheBuiltins) {
    ComponentDescriptor app = describe("app");
    app.includes_search_space = false;
    registry().Register(app);
    add_files({"path/f.g", "path/disp.g"});

    EXPECT_EQ(resolved("f"), "error");
    EXPECT_EQ(resolved("disp"), "builtin");
}

/// A registry of the host's that deletes the function's module before it reads the folder.
TEST_F(ResolverTest, ARegistryThatDeletesTheModuleIsAskedOfTheFolderItself) {
    struct DeletingRegistry : IComponentRegistry {
        void Register(ComponentDescriptor const&) override {}
        void Unregister(std::u16string const&) override {}
        void SetEnabled(std::u16string const&, bool) override {}
        void Refresh() override {}
        std::vector<ComponentRangeIdentifier> GetEnabledComponents() const override { return {}; }
        boost::optional<ComponentRangeIdentifier> FindClaimingComponent(
            AbsoluteIRI const& folder) const override {
            // The folder is read only after this delete, so the reference passed in must not point
            // into the module. The fixture's `caller` goes with the module and cannot be used
            // afterwards.
            delete module;
            asked = Brennvik::PathManagement::GetStringFromIRI(folder);
            return boost::none;
        }
        Glm_GANTRO_fn* module = nullptr;
        mutable std::u16string asked;
    } deleting;
    deleting.module = caller->get_LoadModule();

    EXPECT_FALSE(GetClaimingComponent(*caller, deleting));
    EXPECT_TRUE(deleting.asked.ends_with(u"app")) << test::narrow(deleting.asked);
}

TEST_F(ResolverTest, TheInnermostEnabledComponentClaimsAFolderUnderAnySpelling) {
    // The relative target is resolved from the folder that holds the link. The component is
    // registered as link, while its files are asked about under app.
    std::filesystem::create_directory_symlink("app", path("link"));
    registry().Register(describe("link"));
    registry().Register(describe("app/part"));
    add_files({"app/part/deep/f.g", "application/f.g"});
    auto const claimant = [&](char const* file) {
        auto const component = GetClaimingComponent(*function(file), registry());
        return component ? component->GetName() : u"none";
    };

    EXPECT_EQ(claimant("app/caller.g"), u"link");
    EXPECT_EQ(claimant("app/part/deep/f.g"), u"app/part");
    // The name application begins with app but lies beside it, so folders must be compared by
    // whole path segments.
    EXPECT_EQ(claimant("application/f.g"), u"none");
    registry().SetEnabled(u"app/part", false);
    EXPECT_EQ(claimant("app/part/deep/f.g"), u"link");
}

TEST_F(ResolverTest, AnExactImportRewritesNamesThatBeginWithItsLastPart) {
    // The import turns `fun` into a.b.fun and `fun.x` into a.b.fun.x. The other files are traps:
    // app/private/fun.g, for one, would answer if imports came after private functions.
    add_files({"path/+a/+b/fun.g", "path/+a/+b/+fun/x.g", "path/+later/fun.g", "path/fu.g",
               "path/xfun.g", "path/un.g", "app/private/fun.g"});
    // A starred name in the exact list must not act as a wildcard, or path/+later/fun.g would
    // answer. Of two imports that end in `fun`, the earlier one wins.
    caller->add_import(intern("later.*"));
    caller->add_import(intern("a.b.fun"));
    caller->add_import(intern("later.fun"));

    EXPECT_EQ(resolved("fun"), "path/+a/+b/fun.g");
    EXPECT_EQ(resolved("fun.x"), "path/+a/+b/+fun/x.g");
    for (std::string const name : {"fu", "xfun", "un"}) {
        EXPECT_EQ(resolved(name), "path/" + name + ".g");
    }
}

TEST_F(ResolverTest, WildcardImportsComeLastAndTakeTheNameAsItWasAsked) {
    registry().Register(describe("app"));
    add_files({"app/inner/+p/f.g", "app/+p/g.g", "path/+q/f.g", "path/+q/h.g", "path/g.g"});
    // This exact import fits `f` but leads nowhere. The wildcard must then build p.f from the name
    // as asked, not from missing.f.
    caller->add_import(intern("missing.f"));
    // `q.` lacks its star and must be ignored. Taken as q.*, it would let path/+q/f.g answer
    // before app/inner/+p/f.g.
    for (char const* import : {"q.", "p.*", "q.*"}) caller->add_star_based_import(intern(import));

    EXPECT_EQ(resolved("f"), "app/inner/+p/f.g");
    EXPECT_EQ(resolved("g"), "path/g.g");
    EXPECT_EQ(resolved("h"), "path/+q/h.g");
}

TEST_F(ResolverTest, TwoDefinitionsInOneStepConflictEvenAfterTheirModulesHaveGone) {
    // `two` is named twice but must count once, or `g` would conflict with itself. The order of
    // the dependencies also sets the order of the paths in the message.
    registry().Register(describe("app", {u"two", u"one", u"two"}));
    registry().Register(describe("one"));
    registry().Register(describe("two"));
    add_files({"one/f.g", "two/f.g", "path/f.g", "two/g.g"});
    EXPECT_EQ(resolved("g"), "two/g.g");

    Gfunction_handle* const conflict = lookup("f", caller);
    std::vector const duplicates{function("two/f.g"), function("one/f.g")};
    // The direct error needs live functions, so it is raised before the modules are deleted. The
    // handle is called after that, and so must carry the paths itself.
    auto const direct =
        error_of([&] { ThrowConflictingFunctionDefinitionsError(u"f", duplicates); });
    for (Gfh_GANTRO_fn* duplicate : duplicates) delete duplicate->get_LoadModule();

    auto const deferred = error_of_calling(conflict);
    EXPECT_EQ(deferred.id, kConflict);
    EXPECT_THAT(deferred.text, EndsWith(":\n" + path("two/f.g") + "\n" + path("one/f.g") + "\n"));
    EXPECT_EQ(deferred.text, direct.text);
}

TEST_F(ResolverTest, AConflictListsAModuleWithoutAPathAsAnEmptyLine) {
    struct PathlessModule : Glm_GANTRO_fn_impl {
        explicit PathlessModule(Gdispatcher& dispatcher)
            : Glm_GANTRO_fn_impl(&dispatcher, nullptr) {}
    };
    classes->a =
        new test::FakeFunction(new PathlessModule(dispatcher()), index("f"), {.is_public = false});
    registry().Register(describe("one"));
    registry().Register(describe("two"));
    add_files({"one/g.g"});

    auto const deferred = error_of_calling(lookup("f", caller));
    auto const direct = error_of([&] {
        ThrowConflictingFunctionDefinitionsError(u"f", {classes->a, function("one/g.g")});
    });

    EXPECT_EQ(deferred.id, kConflict);
    // After ":\n" come two empty paths, each with its own line break.
    EXPECT_THAT(deferred.text, EndsWith(":\n\n\n"));
    EXPECT_THAT(direct.text, EndsWith(":\n\n" + path("one/g.g") + "\n"));
}

// Deleting a module leaves its file on disk, so a new search can load the function again. The
// restart must also begin a new list of duplicates, in which each file stands once.
TEST_F(ResolverTest, WhatAHookDeletesDuringTheSearchIsSearchedForAgain) {
    struct Case {
        std::vector<char const*> files;
        std::string resolved;
    };
    Case const cases[] = {
        {{"one/f.g"}, "one/f.g"},
        {{"one/f.g", "two/f.g"}, "error: " + path("one/f.g") + "\n" + path("two/f.g") + "\n"},
    };
    registry().Register(describe("one"));
    registry().Register(describe("two"));
    for (Case const& c : cases) {
        for (char const* file : c.files) write(file, "1");
        refresh();
        int searches = 0;
        // The second context is the component "two", after "one" gave its function.
        classes->on_context_search = [&] {
            if (++searches == 2) delete function("one/f.g")->get_LoadModule();
        };

        Gfunction_handle* const answer = lookup("f", caller);
        // The callback captures `searches` by reference, so it has to go before this pass of the
        // loop ends.
        classes->on_context_search = nullptr;
        std::string resolved = file_of(answer);
        if (resolved == "error") {
            auto const conflict = error_of_calling(answer);
            resolved += ": " + conflict.text.substr(conflict.text.find(":\n") + 2);
        }
        EXPECT_EQ(resolved, c.resolved);
        EXPECT_GE(searches, 3) << "searched again";
    }
}

TEST_F(ResolverTest, ASearchThatAHookSpoilsEveryTimeAnswersFromWhatLivesPastItsBound) {
    registry().Register(describe("one"));
    registry().Register(describe("two"));
    add_files({"one/f.g"});
    int searches = 0;
    // Each search of the component "two" deletes the function that "one" gave.
    classes->on_context_search = [&] {
        // Turns endless restarts into an error instead of a hang.
        if (++searches > 1000) host::fail("test:searches", "too many");
        if (searches % 2 == 0) delete function("one/f.g")->get_LoadModule();
    };
    Gfunction_handle* const answer = lookup("f", caller);
    classes->on_context_search = nullptr;
    // Each attempt asks both components, and the first attempt comes on top of the restarts: a
    // bound of 3 would give 2 * 4 = 8 searches. The last attempt loses the function too, so the
    // name ends as undefined.
    EXPECT_EQ(searches, 2 * static_cast<int>(kMaxRestartsAfterLoss + 1));
    EXPECT_EQ(error_of_calling(answer).id, kUndefined);
}

TEST_F(ResolverTest, ADisabledComponentIsSearchedByNobody) {
    registry().Register(describe("app", {u"one"}));
    registry().Register(describe("one"));
    registry().Register(describe("two"));
    add_files({"one/f.g", "two/f.g"});
    EXPECT_EQ(error_of("f").id, kConflict);

    // `app` still names `one` as a dependency. A disabled dependency is passed over, while an
    // unregistered one raises an error, as the next test shows.
    registry().SetEnabled(u"one", false);

    EXPECT_EQ(run("f"), "1");
    EXPECT_EQ(resolved("f"), "two/f.g");
}

TEST_F(ResolverTest, AMissingDependencyFailsOnlyTheSearchesThatReachIt) {
    registry().Register(describe("app", {u"absent"}));
    add_files({"app/own.g", "path/f.g"});

    // path/f.g comes after the dependencies, so the search fails before it gets there, while `own`
    // is found in the component itself. Once `absent` is registered, without an f of its own, the
    // search moves on to the path.
    auto const error = error_of_calling(lookup("f", caller));

    EXPECT_EQ(error.id, "GANTRO:dispatcher:unresolvedDependency");
    EXPECT_THAT(error.text, testing::ContainsRegex("\"f\".*\"absent\".*\"app\""));
    EXPECT_EQ(resolved("own"), "app/own.g");
    registry().Register(describe("absent"));
    EXPECT_EQ(resolved("f"), "path/f.g");
}

TEST_F(ResolverTest, AnUnknownNameIsUndefinedInTheWordingForNoArguments) {
    add_files({"path/Fun.g", "app/Fun.g"});
    registry().Register(describe("app"));
    auto const without_arguments = error_of_calling(lookup("fun", caller));

    auto const with_arguments = error_of_calling(lookup("fun", caller, {"double"}));

    EXPECT_EQ(with_arguments.id, kUndefined);
    EXPECT_EQ(with_arguments.text, without_arguments.text);
}

TEST_F(ResolverTest, TheClassSystemsReasonStandsExceptForAWildcardCandidate) {
    caller->add_star_based_import(intern("p.*"));
    auto const reason_when_refusing = [&](std::u16string name) {
        classes->refused_name = std::move(name);
        // This error must not survive: if `Resolve` left the raiser alone, the id would be
        // test:stale.
        ErrorRaiser raiser = [](auto const&) { host::fail("test:stale", ""); };
        EXPECT_EQ(dispatcher().resolver->Resolve(u"f", caller, {}, raiser), nullptr);
        return error_of([&] { raiser(u"f"); }).id;
    };

    EXPECT_EQ(reason_when_refusing(u"f"), "test:refused");
    // p.f is tried only on behalf of the wildcard, while the request was for f, so its refusal
    // gives way to the plain undefined error.
    EXPECT_EQ(reason_when_refusing(u"p.f"), kUndefined);
}

// The pointers stay set once assigned, so each answer shows what it beats: b beats the internal
// folder, a beats b, and c beats a.
TEST_F(ResolverTest, ContextFunctionsAreAskedInTheOrderCABAndBeforeTheFolders) {
    registry().Register(describe("app"));
    add_files({"app/inner/f.g", "a.g", "b.g", "c.g"});

    classes->b = function("b.g");
    EXPECT_EQ(resolved("f"), "b.g");
    classes->a = function("a.g");
    EXPECT_EQ(resolved("f"), "a.g");
    classes->c = function("c.g");
    EXPECT_EQ(resolved("f"), "c.g");
}

TEST_F(ResolverTest, AComponentsFoldersOfferNeitherHelpFilesNorDottedNames) {
    root.write("toolbox/lang/disp.g");
    ComponentDescriptor app = describe("app");
    // The folder with the help file goes first, so its disp.g would hide app/disp.g if it counted
    // as a definition.
    app.public_folders.insert(app.public_folders.begin(),
                              GetIRIFromString(root.upath("toolbox/lang")));
    app.includes_search_space = false;
    registry().Register(app);
    EXPECT_EQ(resolved("disp"), "builtin");

    // In p.f.g the dot is part of the file's own name, which must not match a request for f in
    // package p.
    add_files({"app/disp.g", "app/p.f.g"});

    EXPECT_EQ(resolved("disp"), "app/disp.g");
    EXPECT_EQ(resolved("p.f"), "error");
}

TEST_F(ResolverTest, ThePlainPathIsSearchedForKnownNamesAndAfreshForVolatileOnes) {
    add_files({"path/f.g"});
    FunctionHandleResolvingVisitor visitor(u"f", *classes, dispatcher());
    EXPECT_EQ(visitor.SearchInContextImpl(boost::none), 0);

    int const funcidx = index("f");
    // The mark forces a new look at the folders, and the search clears it again.
    dispatcher().set_volatile(funcidx);

    EXPECT_EQ(visitor.SearchInContextImpl(boost::none), 1);
    EXPECT_EQ(file_of(visitor.GetResult()), "path/f.g");
    EXPECT_FALSE(dispatcher().is_volatile(funcidx));
}

TEST_F(ResolverTest, EveryChangeOfComponentsRebindsTheLoadedFunctions) {
    struct Counter : gdPathNotification {
        void function_rebind_notification(Gfh_GANTRO_fn* function) override { ++notices[function]; }
        std::map<Gfh_GANTRO_fn*, int> notices;
    };
    // The dispatcher takes ownership below, so this pointer is valid only while the dispatcher
    // lives and is not deleted here.
    auto* const counter = new Counter;
    dispatcher().takeOwnershipOfPathNotification(counter);
    // Reads the count and resets it, so each expectation covers only what happened since the one
    // before.
    auto const notices = [&] { return std::exchange(counter->notices[caller], 0); };
    auto const enter = [&](char const* folder) {
        dispatcher().GetCurrentSearchSpaceController().SetCurrentFolder(
            GetIRIFromString(upath(folder)));
    };

    registry().Register(describe("lib"));
    EXPECT_EQ(notices(), 1);
    registry().Register(describe("lib"));
    EXPECT_EQ(notices(), 2) << "before and after";
    enter("lib");
    EXPECT_EQ(notices(), 1);
    add_files({"lib/f.g"});
    EXPECT_EQ(notices(), 1);

    // Still inside the same component, with no new files and the component already enabled, so
    // none of these three calls may send a notice.
    enter("lib/inner");
    refresh();
    registry().SetEnabled(u"lib", true);
    EXPECT_EQ(notices(), 0) << "nothing changed";

    registry().SetEnabled(u"lib", false);
    EXPECT_EQ(notices(), 1);
    registry().Unregister(u"lib");
    EXPECT_EQ(notices(), 1);
    EXPECT_THROW(registry().Unregister(u"lib"), std::invalid_argument);
}

}  // namespace
