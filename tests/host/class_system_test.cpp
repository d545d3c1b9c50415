#include "g_dispatcher2/function_api.hpp"
#include "platform/arrays/classes.hpp"
#include "tests/support/world.hpp"

namespace {

using Brennvik::GantroComponents::ComponentFeature;

constexpr char kUndefined[] = "GANTRO:UndefinedFunction";
constexpr char kWrongCase[] = "GANTRO:dispatcher:InexactCaseMatch";

struct ClassSystemTest : test::DeferredWorldTest {
    /// Each of these files answers its own name.
    void write_named(std::initializer_list<std::string> files) {
        for (std::string const& file : files) write(file, "'" + file + "'");
    }
};

TEST_F(ClassSystemTest, FirstObjectElseFirstArgumentChoosesTheMethod) {
    write_named({"a/m.g", "a/@A/m.g", "a/@B/m.g", "a/@double/m.g", "a/@char/m.g", "a/@C/other.g"});
    write("a/@A/A.g", "object('A')");
    set_path("a");

    std::pair<char const*, char const*> const calls[] = {
        {"m", "a/m.g"},
        {"m(1, 'x')", "a/@double/m.g"},
        {"m('x', 1)", "a/@char/m.g"},
        {"m(1, A, object('B'))", "a/@A/m.g"},
        {"m(object('B'), A(A))", "a/@B/m.g"},
        {"m(1, object('C'))", "a/m.g"},
    };
    for (bool const components : {false, true}) {
        ComponentFeature::Set(components);
        for (auto const& [statement, file] : calls) EXPECT_EQ(run(statement), file) << statement;
    }
    EXPECT_EQ(run("A"), "<A>");
}

TEST_F(ClassSystemTest, MethodsFollowThePathAndExactCaseComesFirst) {
    write_named({"a/@C/m.g", "b/@C/m.g", "b/@C/M.g", "b/@C/only.g"});
    set_path("a:b");
    EXPECT_EQ(run("m(object('C'))\nM(object('C'))"), "a/@C/m.g\nb/@C/M.g");
    EXPECT_EQ(error_of("ONLY(object('C'))").id, kWrongCase);

    set_path("b:a");
    EXPECT_EQ(run("m(object('C'))"), "b/@C/m.g");
    remove("b/@C/m.g");
    refresh();
    EXPECT_EQ(run("m(object('C'))"), "a/@C/m.g");
}

TEST_F(ClassSystemTest, PrivateFunctionOfAClassIsNoMethod) {
    write("a/@C/m.g", "helper(object('C'))");
    write_named({"a/@C/private/helper.g"});
    set_path("a");

    EXPECT_EQ(run("m(object('C'))"), "a/@C/private/helper.g");
    EXPECT_EQ(error_of("helper(object('C'))").id, kUndefined);
}

TEST_F(ClassSystemTest, ClassExistsWhileItIsOnThePathAndKeepsItsIndex) {
    write("a/@C/C.g", "object('C')");
    Gfh_GANTRO_fn const* const made_early = function("a/@C/C.g");
    EXPECT_EQ(class_index("C"), 0);

    for (int round = 0; round < 2; ++round) {
        set_path("a");
        EXPECT_TRUE(gxFindClass("C"));
        EXPECT_EQ(class_index("C"), made_early->get_typeidx());
        EXPECT_EQ(run("C"), "<C>");

        set_path("");
        EXPECT_FALSE(gxFindClass("C"));
        EXPECT_EQ(class_index("C"), 0);
        EXPECT_EQ(error_of("object('C')").id, "host:unknownClass");
    }
}

TEST_F(ClassSystemTest, BuiltinMethodStandsAtItsFoldersPlace) {
    add_bundle("widgets", BVG_BUILT_ROOT "/bin/tarvix64/builtins/lang.so", R"({
        "bvbuiltin_path": "widgets.so", "bvbuiltin_module": "widgets", "bvbuiltin_component": "",
        "bvbuiltins": {"call_rc_file": "", "extensions": [], "pkg_reg": [],
            "cls_reg": [{"name": "Gadget"}],
            "fcn_reg": [{"fcnname": "show", "toolbox_location": "lang", "dominant_types": [
                {"guid": "disp", "isb2pkgfcn": false, "type": "Widget"}]}]}})");
    write_named({"a/@Widget/show.g"});
    EXPECT_EQ(run("object('Gadget')\nshow(object('Widget'))"), "<Gadget>\n<Widget>");

    set_path(root.path("toolbox/lang") + ":a");
    EXPECT_EQ(run("show(object('Widget'))"), "<Widget>");
    set_path("a");
    EXPECT_EQ(run("show(object('Widget'))"), "a/@Widget/show.g");
    EXPECT_EQ(run("builtin('show', object('Widget'))"), "<Widget>");
}

TEST_F(ClassSystemTest, PackageMembersAreCalledByTheirDottedNames) {
    write_named({"a/+p/f.g", "a/+p/+q/f.g", "a/+p/@C/m.g"});
    write("a/+p/@C/C.g", "object('p.C')");
    set_path("a");

    EXPECT_EQ(run("p.f\np.q.f\nm(p.C)"), "a/+p/f.g\na/+p/+q/f.g\na/+p/@C/m.g");
    EXPECT_EQ(error_of("p.F").id, kWrongCase);
    for (char const* name : {"f", "q.f", "C", "p.m", "p"}) {
        EXPECT_EQ(error_of(name).id, kUndefined) << name;
    }
    EXPECT_EQ(run("import p.*\nC\nq.f\nwhich('f')"), "<p.C>\na/+p/+q/f.g\n" + path("a/+p/f.g"));
}

TEST_F(ClassSystemTest, CachedPackageFunctionGoesWithItsFileOrWhenItIsShadowed) {
    write_named({"a/+p/other.g", "b/+p/f.g"});
    set_path("a:b");
    EXPECT_EQ(run("p.f"), "b/+p/f.g");

    write_named({"a/+p/f.g"});
    refresh();
    EXPECT_EQ(run("p.f"), "a/+p/f.g");
    set_path("b:a");
    EXPECT_EQ(run("p.f"), "b/+p/f.g");
    remove("b/+p");
    refresh();
    EXPECT_EQ(run("p.f"), "a/+p/f.g");
    remove("a/+p/f.g");
    refresh();
    EXPECT_EQ(error_of("p.f").id, kUndefined);
}

TEST_F(ClassSystemTest, PackageFunctionMayTakeItselfOffThePath) {
    write("a/+p/leave.g", "gantropath('b')\n'left'");
    work.make_folder("b");
    set_path("a");

    EXPECT_EQ(run("p.leave"), "left");
    EXPECT_EQ(error_of("p.leave").id, kUndefined);
}

TEST_F(ClassSystemTest, ComponentSeesItsOwnPackages) {
    write("c/f.g", "p.f");
    write_named({"c/+p/f.g"});
    interpreter().services().registry->Register(
        {u"c", {Brennvik::PathManagement::GetIRIFromString(upath("c"))}, {}, {}, true});
    ComponentFeature::Set(true);

    EXPECT_EQ(test::printed(call(function("c/f.g"), 1)[0].get()), "c/+p/f.g");
    EXPECT_EQ(error_of("p.f").id, kUndefined);
}

TEST_F(ClassSystemTest, ClearingByNameReachesPackageFunctionsAndMethods) {
    write_named({"a/+p/f.g", "a/@C/m.g", "a/f.g"});
    set_path("a");
    run("p.f\nm(object('C'))\nf");

    run("clear('p.f')");
    EXPECT_EQ(run("inmem('-completenames')"), path("a/@C/m.g") + "\n" + path("a/f.g"));
    run("clear('C')");
    EXPECT_EQ(run("inmem('-completenames')"), path("a/f.g"));
}

TEST_F(ClassSystemTest, PackageFunctionIsLoadedWhileItsFileIs) {
    write("a/+p/f.g", "1");
    write("a/+p/locked.g", "glock");
    set_path("a");

    for (std::string const clear : {"clear('p.f')", "clear('f')", "clear"}) {
        EXPECT_EQ(run("p.f\ninmem('-isloaded', 'p.f')"), "1\ntrue");
        EXPECT_EQ(run(clear + "\ninmem('-isloaded', 'p.f')"), "false") << clear;
    }
    EXPECT_EQ(run("p.locked\nclear\ninmem('-isloaded', 'p.locked')"), "true");
}

}  // namespace
