#include "dispatcher/ExtensionConstructor.hpp"
#include "g_dispatcher2/builtin_info.hpp"
#include "tests/builtin/library_world.hpp"

namespace test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Pair;

struct RecordingClassSystem : host::ClassSystem {
    void AddBuiltinMethod(Gfh_GANTRO_fn* method) override { methods.push_back(method); }
    void SetInheritable(int funcidx) override { inheritable.push_back(funcidx); }

    std::vector<Gfh_GANTRO_fn*> methods;
    std::vector<int> inheritable;
};

struct ManifestTest : LibraryTest {
    ManifestTest() { options.class_system = classes; }

    std::shared_ptr<RecordingClassSystem> classes = std::make_shared<RecordingClassSystem>();
};

TEST_F(ManifestTest, RegistersEverythingWithoutOpeningTheLibrary) {
    add_library("lib", {.functions = {Function("f", R"("inheritable": true)", "maths"),
                                      Function("m", R"("type": "char", "inheritable": true)"),
                                      R"({"fcnname": "bare", "dominant_types": []})"},
                        .classes = {"p.C"},
                        .packages = {"p"}});

    EXPECT_NE(dispatcher().get_sfuncname_to_funcidx(u"bare"), 0);
    EXPECT_FALSE(dispatcher().is_builtin_function(u"bare"));
    EXPECT_EQ(lookup("f"), builtin("f"));
    EXPECT_FALSE(builtin("f")->is_lookup_scope());
    EXPECT_FALSE(qa_has_fh_builtin_fun(builtin("f")));
    EXPECT_EQ(qa_gd_get_fh_builtin_hbi(builtin("f")), intern(u"maths"));
    EXPECT_EQ(qa_gd_get_fh_builtin_hbi(builtin("m")), nullptr);
    EXPECT_EQ(builtin("m")->get_typeidx(), class_index("char"));
    EXPECT_THAT(classes->methods, ElementsAre(builtin("m")));
    EXPECT_THAT(classes->inheritable, ElementsAre(index("f")));
    EXPECT_TRUE(dispatcher().class_modules.contains(intern("p.C")));
    EXPECT_TRUE(dispatcher().package_modules.contains(intern("p")));
    EXPECT_EQ(module_of("f").get_hFullPath(), intern(root.upath("lib/lib")));
    EXPECT_THAT(take_events(), IsEmpty());
}

TEST_F(ManifestTest, NumbersAreReadFromTheFrontOfTheirText) {
    add_library("lib",
                {.functions = {
                     Function("a"),
                     Function("b", R"("nargin": 3, "nargout": "", "priority": "x")"),
                     Function("c", R"("nargin": " 7", "nargout": "2abc", "priority": "12x")", "é"),
                     Function("d", R"("nargin": -1, "priority": -5, "inheritable": true)"),
                 }});
    enable_log(kBuiltinLog, 0x1);

    start();
    auto const line = [&](std::string const& name, std::string const& location,
                          std::string const& numbers, std::string const& inheritable) {
        return " guid=" + name + " func_name=" + name + " biStr=" + location +
               " iFuncidx=" + std::to_string(index(name)) + " iTypeidx=0 " + numbers +
               " isInheritable=" + inheritable + " thisBuiltinAllowed=1";
    };
    EXPECT_THAT(log, ElementsAre(line("a", "", "nargin=255 nargout=255 iPriority=0", "0"),
                                 line("b", "", "nargin=3 nargout=255 iPriority=0", "0"),
                                 line("c", "é", "nargin=7 nargout=2 iPriority=12", "0"),
                                 line("d", "", "nargin=-1 nargout=255 iPriority=-5", "1")));
    EXPECT_EQ(builtin("c")->get_priority(), 12);
}

TEST_F(ManifestTest, ExtensionsGetADotAndAHexadecimalPrecedenceOnTheirPlatformOnly) {
    add_library("lib", {.extensions = {
                            R"({"extension": "a", "precedence": "0x1F", "target": "tarvix64"})",
                            R"({"extension": ".b", "precedence": 1234, "target": ""})",
                            R"({"extension": "c", "precedence": "0xZZ"})",
                            R"({"extension": "d", "precedence": "12"})",
                            R"({"extension": "e", "precedence": "7"})",
                            R"({"extension": "f"})",
                            R"({"extension": "g", "target": "Tarvix64"})",
                            R"({"target": "other"})",
                        }});

    std::map<std::string, unsigned> precedences;
    for (std::size_t i = 0; i < dispatcher().extension_constructors.size(); ++i) {
        precedences[narrow(dispatcher().extensions[i])] =
            dispatcher().extension_constructors[i]->precedence;
    }
    EXPECT_THAT(precedences, ElementsAre(Pair(".a", 31), Pair(".b", 0x34), Pair(".c", 0),
                                         Pair(".d", 0), Pair(".e", 0), Pair(".f", 0)));
}

TEST_F(ManifestTest, PackageFunctionWithARepeatedGuidIsHandedToNobody) {
    std::string const keys = R"("isb2pkgfcn": true, "guid": "same", "type": "char")";
    add_library("lib", {.functions = {Function("p.first", keys), Function("p.second", keys)}});

    EXPECT_EQ(builtin("p.second"), nullptr);
    EXPECT_THAT(classes->methods, ElementsAre(builtin("p.first")));
    EXPECT_TRUE(builtin("p.first")->isPackageFunction());
    EXPECT_FALSE(dispatcher().is_builtin_function(u"p.first"));

    module_of("p.first").load();
    ASSERT_EQ(package_functions->size(), 1u);
    EXPECT_EQ(package_functions->at("same").get(), builtin("p.first"));
}

TEST_F(ManifestTest, BrokenManifestStopsTheProcessAndSaysWhy) {
    std::string const sound = Manifest{
        .functions = {Function("f", R"("nargin": 1)")},
        .extensions = {R"({"extension": "a"})"},
        .classes = {"C"},
        .packages = {"p"}}.text("lib");
    std::string const parsing =
        "Builtin Parsing Error found in: " + location("lib") + ".\nDetails: ";
    std::string const internal = parsing + "Internal datastructure error for ";
    std::string const other = "Fatal error parsing builtin info in: " + location("lib");
    struct Damage {
        std::string from, to, message;
    };
    Damage const damages[] = {
        {"bvbuiltin_path", "x",
         "Error getting bvbuiltin_path in " + location("lib") +
             "Reason: Required property bvbuiltin_path not found"},
        {"bvbuiltin_component", "x", parsing + "Required property bvbuiltin_component not found"},
        {"call_rc_file", "x", parsing + "Required property call_rc_file not found"},
        {"isb2pkgfcn", "x", parsing + "Required property isb2pkgfcn not found"},
        {"bvbuiltins", "x", parsing + "Required property: bvbuiltins not found"},
        {"pkg_reg", "x", parsing + "No such property pkg_reg. Reason: "},
        {"dominant_types", "x", parsing + "No such property dominant_types. Reason: "},
        {R"(bvbuiltins":)", R"(bvbuiltins": null, "x":)",
         parsing + "Property bvbuiltins doesn't have value"},
        {R"(bvbuiltins":)", R"(bvbuiltins": [], "x":)",
         internal + "property bvbuiltins. Reason:expected an object but found an array"},
        {R"(fcn_reg":)", R"(fcn_reg": 1, "x":)", internal + "propertyfcn_reg. Reason: expected"},
        {"false", R"("true")", internal + "property isb2pkgfcn. Reason:expected"},
        {R"(extensions": [)", R"(extensions": [1,)", internal + "Extension. Reason: expected"},
        {R"(fcn_reg": [)", R"(fcn_reg": [1,)", internal + "fcn_reg. Reason:expected"},
        {R"(types": [)", R"(types": [1,)", internal + "dominant types. Reason:expected"},
        {R"(cls_reg": [)", R"(cls_reg": [1,)", internal + "cls_reg and pkg_reg. Reason:expected"},
        {R"("C")", R"("")", parsing + "empty Cls_name not allowed"},
        {R"("p")", R"("")", parsing + "empty pkg_name not allowed"},
        {R"("nargin": 1)", R"("nargin": "abc")", parsing + "Invalid nargin/nargout value."},
        {R"("nargin": 1)", R"("nargout": 2147483648)", parsing + "Invalid nargin/nargout value."},
        {R"("nargin": 1)", R"("priority": -1e30)", parsing + "Invalid priority value."},
        {R"("f")", R"("")", other},
        {R"("C")", R"("\u0000C")", other},
        {R"("a")", R"("")", other},
    };
    for (Damage const& damage : damages) {
        add_library_text("lib", Replaced(sound, damage.from, damage.to));
        EXPECT_DEATH(start(), HasSubstr(damage.message)) << damage.from << " as " << damage.to;
    }
}

}  // namespace
}  // namespace test
