/*
 * Checks how a list of imports turns a short name into a full one. `find` returns the search
 * result itself, while `remap` goes from a name to its index, through the imports, and back to a
 * name. Which names exist is decided by `on_recognize` and by the classes and static methods that
 * a test defines, so these are set up before the search. The last two tests go through whole
 * lookups, from script files and from a caller with inherited imports.
 */
#include "g_dispatcher2/imports.hpp"

#include "platform/arrays/classes.hpp"
#include "platform/settings/switches.hpp"
#include "tests/support/scripted_host.hpp"

namespace {

using Imports = std::vector<char const*>;
using Result = ImportLookupResult;
using testing::_;
using testing::FieldsAre;

struct ImportsTest : test::ScriptedWorldTest {
    Result find(Imports const& imports, char const* name,
                FindStaticMethod static_methods = FindStaticMethod::Yes) {
        return gdFindImport(&dispatcher(), {imports.data(), imports.data() + imports.size()}, name,
                            static_methods);
    }
    // A name that no import rewrites comes back unchanged.
    std::string remap(Imports const& imports, std::string_view name) {
        return dispatcher().get_hfuncname(dispatcher().remap_import_funcidx(index(name), imports));
    }
};

TEST_F(ImportsTest, ImportRewritesTheNamesThatItCovers) {
    // Every name exists here, so the results depend only on which names an import covers.
    classes->on_recognize = [](std::string_view) { return true; };
    std::string const long_name(300, 'f');
    // An exact import covers its last part, whole and in the same case, with or without more parts
    // behind it: "a.b.c" takes "c" and "c.d", but not "cd", "C" or "b.c". An import without a dot
    // rewrites nothing.
    std::array<std::string, 3> const cases[] = {
        {"pkg.*", "f", "pkg.f"}, {"pkg.*", "c.d", "pkg.c.d"},
        {"a.b.c", "c", "a.b.c"}, {"a.b.c", "c.d", "a.b.c.d"},
        {"a.b.c", "cd", "cd"},   {"a.b.c", "C", "C"},
        {"a.b.cd", "c", "c"},    {"a.b.c", "b.c", "b.c"},
        {"f", "f.g", "f.g"},     {"pkg.*", long_name, "pkg." + long_name},
    };
    for (auto const& [imported, name, full_name] : cases) {
        EXPECT_EQ(remap({imported.c_str()}, name), full_name) << imported;
    }
}

TEST_F(ImportsTest, FirstImportUnderWhichTheNameExistsWins) {
    classes->on_recognize = [](std::string_view name) {
        // Probing "broken.f" fails, yet the search for "f" goes on to "p.*", the import at
        // position 2.
        if (name.starts_with("broken")) host::fail("test:broken", "");
        return name == "p.f" || name == "q.f" || name == "plain";
    };
    gxDefineClass("q.C", 40, "value");
    gxDefineStaticMethod("q.C.make");
    Imports const imports = {"other.g", "broken.*", "p.*", "q.*"};

    EXPECT_THAT(find(imports, "f"), FieldsAre(intern("p.f"), true, 2, Result::Recognized));
    EXPECT_THAT(find(imports, "C"), FieldsAre(intern("q.C"), true, 3, Result::Class));
    EXPECT_THAT(find(imports, "C.make"),
                FieldsAre(intern("q.C.make"), true, 3, Result::StaticMethod));
    EXPECT_THAT(find(imports, "plain"), FieldsAre(intern("plain"), false, _, Result::Recognized));
    // "other.g" covers "g", but nothing of that name exists, so covering alone is not enough.
    for (Result none : {find(imports, "C.make", FindStaticMethod::No), find(imports, "g"),
                        find(imports, ""), find(imports, nullptr)}) {
        EXPECT_THAT(none, FieldsAre(nullptr, false, _, Result::None));
    }
    // Here the bare name itself fails when probed, and that error does reach the caller.
    EXPECT_EQ(error_of([&] { find(imports, "broken"); }).id, "test:broken");
}

TEST_F(ImportsTest, ClassOfABuiltinLibraryIsFoundWithoutProbing) {
    classes->on_recognize = [](std::string_view) -> bool { throw std::logic_error("probed"); };
    // The entry alone makes the class known; its module may be null.
    dispatcher().class_modules[intern("p.C")] = nullptr;
    EXPECT_THAT(find({"p.*"}, "C"), FieldsAre(intern("p.C"), true, 0, Result::Class));
    EXPECT_THAT(find({}, "p.C"), FieldsAre(intern("p.C"), false, _, Result::Class));
    // A class without an entry does reach the probe, which proves that the hook would have caught
    // one above.
    EXPECT_THROW(find({"p.*"}, "D"), std::logic_error);
}

TEST_F(ImportsTest, NewFrontEndLetsRemappingTrustAnExactImport) {
    EXPECT_EQ(remap({"p.f"}, "f"), "f");
    qkSetFeature("newfe", true);
    // With the feature on, "p.f" is taken though nothing recognizes it. This holds for the exact
    // name in remapping only, not for "f.g", a wildcard or `find`.
    EXPECT_EQ(remap({"p.f"}, "f"), "p.f");
    EXPECT_EQ(remap({"p.f"}, "f.g"), "f.g");
    EXPECT_EQ(remap({"p.*"}, "f"), "f");
    EXPECT_EQ(find({"p.f"}, "f").name, nullptr);
}

TEST_F(ImportsTest, ProbeMayChangeTheImportsThatAreBeingSearched) {
    Imports imports = {"p.*", "q.*"};
    classes->on_recognize = [&](std::string_view name) {
        // The first probe, for "p.f", empties the caller's list, so "q.f" is found only if the
        // search does not depend on that list any longer.
        imports = Imports();
        return name == "q.f";
    };
    EXPECT_EQ(remap(imports, "f"), "q.f");
}

TEST_F(ImportsTest, ExactImportBeatsPrivateFunctionBeatsPackageImport) {
    for (auto file : {"a/+p/f.g", "a/+q/f.g", "a/+q/g.g", "a/+q/h.g", "a/private/f.g",
                      "a/private/g.g", "a/h.g"}) {
        write(file, std::string("'") + file + "'");
    }
    for (std::string name : {"f", "g", "h"})
        write("a/call_" + name + ".g", "import q.*\nimport p.f\n" + name);
    set_path("a");
    // The first run leaves its answers behind, so the checked run shows that repeated calls keep
    // the same order of preference. The bare `h` at its end has no imports and gets the file on
    // the path.
    run("call_f\ncall_g\ncall_h");
    EXPECT_EQ(run("call_f\ncall_g\ncall_h\nh"), "a/+p/f.g\na/private/g.g\na/+q/h.g\na/h.g");
}

TEST_F(ImportsTest, OnlyACallerThatIsNoLookupScopeSeesInheritedImports) {
    struct Heir : test::FakeFunction {
        using FakeFunction::FakeFunction;
        void ForEachImport(std::function<void(char const*)> const& visit) const override {
            visit("p.f");
        }
    };
    classes->on_recognize = [](std::string_view) { return true; };
    auto* caller = new Heir(new test::FakeModule(dispatcher()), index("caller"));
    EXPECT_EQ(lookup("f", caller), lookup("f"));
    // Until this call the caller is a lookup scope, and its inherited import of "p.f" is ignored.
    caller->set_lookup_scope(false);
    EXPECT_EQ(lookup("f", caller), lookup("p.f"));
}

}  // namespace
