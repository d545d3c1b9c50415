#include "g_dispatcher2/builtin_info.hpp"
#include "platform/arrays/classes.hpp"
#include "platform/arrays/string_array.hpp"
#include "tests/builtin/library_world.hpp"
#include "tests/support/fake_module.hpp"
#include "tests/support/without_dispatcher.hpp"

namespace test {
namespace {

using namespace g_dispatcher::builtin;
using Brennvik::String::createString;
using matrix::unique_gxarray_ptr;
using testing::ElementsAre;
using testing::IsEmpty;

/// A text as it is, a number in decimal, a struct as its values between bars.
std::string Shown(gxArray_tag const* value, std::size_t element = 0) {
    if (value->class_id == gxCHAR_CLASS) return narrow(gxGetChars(value));
    if (value->class_id == gxINT32_CLASS) return std::to_string(int(gxGetScalar(value)));
    std::string text;
    for (int i = 0; i < gxGetNumberOfFields(value); ++i) {
        text +=
            (i ? "|" : "") + Shown(gxGetField(value, element, gxGetFieldNameByNumber(value, i)));
    }
    return text;
}

std::vector<std::string> FieldsOf(gxArray_tag const* record) {
    std::vector<std::string> names;
    for (int i = 0; i < gxGetNumberOfFields(record); ++i) {
        names.push_back(gxGetFieldNameByNumber(record, i));
    }
    return names;
}

/// Once `grow` is set, the next class name that it gives adds so many modules to its dispatcher
/// that the module list moves.
struct GrowingClasses : host::ClassSystem {
    void AttachDispatcher(Gdispatcher* dispatcher) override {
        attached = dispatcher;
        host::ClassSystem::AttachDispatcher(dispatcher);
    }
    char const* GetClassName(int typeidx) const override {
        if (std::exchange(grow, false)) {
            std::size_t const moved = attached->load_modules.capacity() + 1;
            while (attached->load_modules.size() < moved) new FakeModule(*attached);
        }
        return host::ClassSystem::GetClassName(typeidx);
    }

    Gdispatcher* attached = nullptr;
    mutable bool grow = false;
};

struct QueriesTest : LibraryTest {
    void add_two_libraries() {
        add_library("a", {.functions = {Function("f", R"("nargin": 2, "nargout": 1)", "early"),
                                        Function("f", R"("type": "char", "nargout": 1)", "late")},
                          .packages = {"p"}});
        add_library_text(
            "b", Replaced(Manifest{.functions = {Function("f", "", "last"), Function("p.C")},
                                   .classes = {"p.C"}}
                              .text("b"),
                          R"(module": "b")", R"(module": "")"));
        start();
    }

    std::vector<std::string> rows() {
        Arrays const outs = call(GetBuiltinInfos, 0);
        EXPECT_EQ(gxGetM(outs[0].get()), 1u);
        EXPECT_THAT(FieldsOf(outs[0].get()), ElementsAre("name", "attributes"));
        std::vector<std::string> shown;
        for (std::size_t i = 0; i < gxGetN(outs[0].get()); ++i)
            shown.push_back(Shown(outs[0].get(), i));
        return shown;
    }

    /// The answer as Shown gives it, or the identifier of the error. Takes the inputs.
    static std::string ask(decltype(&getProperty) query, std::vector<gxArray_tag*> const& ins,
                           int nout = 1) {
        Arrays const owned(ins.begin(), ins.end());
        unique_gxarray_ptr out(gxCreateString("replaced"));
        std::string const id = error_of([&] { query(nout, &out, int(ins.size()), ins.data()); }).id;
        return id.empty() ? Shown(out.get()) : id;
    }
    static std::string property(char const* name, char const* which) {
        return ask(getProperty, {gxCreateString(name), gxCreateString(which)});
    }
};

TEST_F(QueriesTest, ListHoldsEveryHandleThenPackagesThenClassesAndLoadsNothing) {
    add_two_libraries();
    auto const everything =
        ElementsAre("f|0|a|a part|last|:all:|2|1", "f|0|a|a part|last|char|255|255",
                    "f|0||b part|last|:all:|255|255", "p.C|0||b part||:all:|255|255",
                    "p|1|a|a part|||255|255", "p.C|2||b part|||255|255");

    EXPECT_THAT(rows(), everything);
    EXPECT_THAT(GetBuiltinClassNames(&dispatcher()), ElementsAre("p.C"));
    EXPECT_THAT(take_events(), IsEmpty());

    gxDestroyArray(gxCreateClassArray("p.C"));
    ASSERT_THAT(dispatcher().class_modules, IsEmpty());
    EXPECT_THAT(rows(), everything);
    EXPECT_THAT(GetBuiltinClassNames(&dispatcher()), ElementsAre("p.C"));
}

TEST_F(QueriesTest, ListIsWholeWhenTheClassSystemAddsModulesAsItNamesClasses) {
    auto const classes = std::make_shared<GrowingClasses>();
    options.class_system = classes;
    add_two_libraries();
    std::vector<std::string> const listed = rows();

    classes->grow = true;
    EXPECT_EQ(rows(), listed);
    classes->grow = true;
    EXPECT_EQ(property("f", "class_type"), ":all:");
}

TEST_F(QueriesTest, ListOfNothingIsAnEmptyRow) {
    start();
    EXPECT_THAT(rows(), IsEmpty());
}

TEST_F(QueriesTest, PropertiesAreThoseOfTheFirstFunctionElseOfThePackageOrClass) {
    add_two_libraries();
    std::pair<char const*, char const*> const properties[] = {
        {"builtin_type", "0"},   {"module", "a"}, {"component", "a part"}, {"toolbox_loc", "last"},
        {"class_type", ":all:"}, {"nargin", "2"}, {"nargout", "1"}};
    std::vector<std::string> names;
    for (auto const& [name, value] : properties) {
        EXPECT_EQ(property("f", name), value) << name;
        names.push_back(name);
    }
    EXPECT_EQ(FieldsOf(gxGetField(GetBuiltinInfosArray(&dispatcher()).get(), 0, "attributes")),
              names);

    EXPECT_EQ(property("p.C", "builtin_type"), "0");
    EXPECT_EQ(property("p", ""), "1|a|a part|||255|255");
    EXPECT_EQ(ask(getProperties, {gxCreateString("p")}), "1|a|a part|||255|255");
    EXPECT_EQ(property("f", "Module"), "GANTRO:dispatcher:undefinedArgument");
    EXPECT_EQ(property("F", "module"), "GANTRO:dispatcher:CannotFindBuiltinFunction");
    EXPECT_EQ(property("", "module"), "GANTRO:dispatcher:CannotFindBuiltinFunction");
}

TEST_F(QueriesTest, NoBuiltinIsKnownWithoutACurrentDispatcher) {
    add_two_libraries();
    std::pair<char const*, std::function<bool()>> const queries[] = {
        {"list", [this] { return rows().empty(); }},
        {"list of no dispatcher", [] { return gxGetN(GetBuiltinInfosArray(nullptr).get()) == 0; }},
        {"property",
         [] { return property("f", "module") == "GANTRO:dispatcher:CannotFindBuiltinFunction"; }},
        {"properties",
         [] {
             return ask(getProperties, {gxCreateString("p")}) ==
                    "GANTRO:dispatcher:CannotFindBuiltinFunction";
         }},
    };
    WithoutACurrentDispatcher([&] {
        for (auto const& [what, answers_none] : queries) EXPECT_TRUE(answers_none()) << what;
    });
    EXPECT_EQ(property("f", "module"), "a");
}

TEST_F(QueriesTest, NameIsACharRowOrAStringScalar) {
    add_two_libraries();
    std::string const not_text = "GANTRO:string:MustBeStringScalarOrCharacterVector";
    std::pair<gxArray_tag*, std::string> const names[] = {
        {createString({1, 1, {u"p"}}), "1"},
        {gxCreateCharMatrix(1, 0), "GANTRO:dispatcher:CannotFindBuiltinFunction"},
        {createString({1, 1, {std::nullopt}}), "GANTRO:string:MissingNotSupported"},
        {createString({1, 2, {u"p", u"p"}}), not_text},
        {gxCreateCharMatrix(0, 3), not_text},
        {gxCreateCharMatrix(3, 1), not_text},
        {gxCreateDoubleScalar(1), not_text},
        {nullptr, not_text},
    };
    for (auto const& [name, answer] : names) {
        EXPECT_EQ(ask(getProperty, {name, gxCreateString("builtin_type")}), answer);
    }
}

TEST_F(QueriesTest, ArityIsCheckedFirst) {
    start();
    EXPECT_EQ(ask(getProperty, {nullptr}), "GANTRO:minrhs");
    EXPECT_EQ(ask(getProperty, {nullptr, nullptr, nullptr}), "GANTRO:maxrhs");
    EXPECT_EQ(ask(getProperty, {}, 2), "GANTRO:maxlhs");
    EXPECT_EQ(ask(getProperties, {}), "GANTRO:minrhs");
    EXPECT_EQ(ask(getProperties, {nullptr, nullptr}), "GANTRO:maxrhs");
    EXPECT_EQ(error_of([&] { call(GetBuiltinInfos, 1, {"f"}); }).id, "GANTRO:maxrhs");
    EXPECT_EQ(error_of([&] { call(GetBuiltinInfos, 2); }).id, "GANTRO:maxlhs");
}

}  // namespace
}  // namespace test
