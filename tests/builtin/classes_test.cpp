// Loading the libraries of classes and packages: by name, and through the opaque class.
#include "platform/arrays/classes.hpp"

#include <stdexcept>

#include "builtin/Glm_builtin.hpp"
#include "dispatcher/class_providers.hpp"
#include "platform/names/memory.hpp"
#include "tests/builtin/library_world.hpp"

namespace test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

constexpr char kInvalidName[] = "GANTRO:dispatcher:invalidFunctionName";

template <class Result>
Result CallOpaqueClass(std::size_t entry, char const* name) {
    xxFcn const callback = gxGetOpaqueClassTable("dispatcher")->entries[entry];
    return reinterpret_cast<Result (*)(char const*)>(callback)(name);
}

bool IsClassKnown(char const* name) {
    return CallOpaqueClass<bool>(xxFcnTable::kIsClassKnown, name);
}

matrix::unique_gxarray_ptr CreateByName(char const* name) {
    return matrix::unique_gxarray_ptr(
        CallOpaqueClass<gxArray_tag*>(xxFcnTable::kCreateClassArrayByName, name));
}

struct ClassesTest : LibraryTest {
    ClassesTest() {
        add_library("class", {.classes = {"p.q.C", "Plain", ".Rootless", longest, longest + "x"}});
        add_library("outer", {.packages = {"p"}});
        add_library("inner", {.packages = {"p.q", "Plain"}});
        start();
        enable_log(kBuiltinLog, 0x10);
    }

    /// The libraries that began to load since the last call.
    std::vector<std::string> loaded() {
        std::vector<std::string> names;
        for (std::string const& line : std::exchange(log, {})) {
            for (char const* name : {"class", "outer", "inner"}) {
                if (line == "loading " + location(name)) names.push_back(name);
            }
        }
        return names;
    }

    std::string const longest = std::string(255, 'C');
};

TEST_F(ClassesTest, LoaderTakesAClassesEnclosingPackageFirst) {
    for (char const* name : {"p.q.Other", "q", "", static_cast<char const*>(nullptr)}) {
        gdLoadModuleForPackageOrClass(name);
    }
    EXPECT_THAT(loaded(), IsEmpty());

    gdLoadModuleForPackageOrClass("p.q.C");
    EXPECT_THAT(loaded(), ElementsAre("inner", "class"));
    gdLoadModuleForPackageOrClass("p");
    gdLoadModuleForPackageOrClass("p");
    EXPECT_THAT(loaded(), ElementsAre("outer"));
    EXPECT_TRUE(IsClassKnown("p.q.C"));
}

TEST_F(ClassesTest, LoaderStopsAtAFailedPackageAndPassesOverALibraryThatIsLoading) {
    on("initialize", [] { throw std::runtime_error("not now"); });
    EXPECT_THROW(gdLoadModuleForPackageOrClass("Plain"), std::runtime_error);
    EXPECT_THAT(loaded(), ElementsAre("inner"));

    on("initialize", [] { gdLoadModuleForPackageOrClass("Plain"); });
    gdLoadModuleForPackageOrClass("Plain");
    EXPECT_THAT(loaded(), ElementsAre("inner", "class"));
}

TEST_F(ClassesTest, LoaderLoadsTheClassLibraryThatIsLeftOnceThePackageLoaded) {
    // The package's library deletes one library as it initializes.
    struct Case {
        char const* declared;  ///< by the library that goes
        bool is_class;
        std::vector<std::string> loaded;
    };
    Case const cases[] = {
        {"Plain", true, {"inner"}},
        {"p", false, {"inner", "class"}},
    };
    for (auto const& [declared, is_class, expected] : cases) {
        stop();
        start();
        auto const& table = is_class ? dispatcher().class_modules : dispatcher().package_modules;
        Glm_GANTRO_fn* doomed = FindProvider(table, intern(declared));
        ASSERT_NE(doomed, nullptr) << declared;
        on("initialize", [&] { delete std::exchange(doomed, nullptr); });
        log.clear();

        gdLoadModuleForPackageOrClass("p.q.C");
        EXPECT_EQ(doomed, nullptr) << declared;
        EXPECT_EQ(loaded(), expected) << declared;
        EXPECT_EQ(IsClassKnown("p.q.C"), !is_class) << declared;
    }
    on("initialize", nullptr);
}

TEST_F(ClassesTest, FirstObjectLoadsTheOutermostPackageThenTheClassAndHandsBothOut) {
    EXPECT_EQ(CreateByName("p.q.Other"), nullptr);
    EXPECT_TRUE(gxFindClass("p.q.C"));
    EXPECT_THAT(loaded(), IsEmpty());

    on("initialize", [] { gxDefineClass("p.q.C", kFirstUserTypeIndex, "value"); });
    matrix::unique_gxarray_ptr const object(gxCreateClassArray("p.q.C"));
    ASSERT_NE(object, nullptr);
    EXPECT_STREQ(gxGetClassName(object.get()), "p.q.C");
    EXPECT_THAT(loaded(), ElementsAre("outer", "class"));
    EXPECT_FALSE(IsClassKnown("p.q.C"));
    EXPECT_TRUE(dispatcher().loaded_class_modules.contains(intern("p.q.C")));
    EXPECT_TRUE(dispatcher().loaded_package_modules.contains(intern("p")));
    EXPECT_FALSE(dispatcher().package_modules.contains(intern("p")));
}

TEST_F(ClassesTest, ClassWhoseLibraryFailsToLoadStaysDeclared) {
    on("initialize", [] { throw std::runtime_error("not now"); });
    EXPECT_THROW(CreateByName(longest.c_str()), std::runtime_error);
    EXPECT_TRUE(IsClassKnown(longest.c_str()));
}

TEST_F(ClassesTest, EmptyAndOverlongNamesAreInvalid) {
    EXPECT_EQ(error_of([] { IsClassKnown(""); }).id, kInvalidName);
    EXPECT_EQ(error_of([] { CreateByName(""); }).id, kInvalidName);
    for (std::string const& name : {std::string(".Rootless"), longest + "x"}) {
        EXPECT_EQ(error_of([&] { CreateByName(name.c_str()); }).id, kInvalidName);
        EXPECT_EQ(error_of([&] { gdLoadModuleForPackageOrClass(name.c_str()); }).id, kInvalidName);
    }
    EXPECT_THAT(loaded(), IsEmpty());
}

TEST_F(ClassesTest, WithoutACurrentDispatcherNothingIsKnown) {
    EXPECT_EQ(gdGetObjectSystem(), dispatcher().object_system);
    stop();

    EXPECT_FALSE(IsClassKnown("Plain"));
    EXPECT_EQ(CreateByName("Plain"), nullptr);
    EXPECT_EQ(gdGetObjectSystem(), nullptr);
    gdLoadModuleForPackageOrClass("Plain");
    EXPECT_THAT(loaded(), IsEmpty());
}

TEST(OpaqueClassTest, FirstConfigurationRegistersItForTheWholeProcess) {
    InOwnProcess([] {
        EXPECT_EQ(gxGetOpaqueClassTable("dispatcher"), nullptr);
        World().stop();
        xxFcnTable const* const table = gxGetOpaqueClassTable("dispatcher");
        ASSERT_NE(table, nullptr);
        World().stop();
        EXPECT_EQ(gxGetOpaqueClassTable("dispatcher"), table);

        std::vector<std::size_t> empty_entries;
        for (std::size_t i = 0; i < table->entries.size(); ++i) {
            if (!table->entries[i]) empty_entries.push_back(i);
        }
        EXPECT_THAT(empty_entries, ElementsAre(1, 10, 11, 45));
    });
}

TEST(OpaqueClassTest, RefusedRegistrationLeavesTheOtherTableAndLeaksNothing) {
    InOwnProcess([] {
        auto* const other = static_cast<xxFcnTable*>(ktCalloc(1, sizeof(xxFcnTable)));
        ASSERT_NE(gxSubclassOpaqueArray("dispatcher", other, 0), 0);
        World().stop();
        EXPECT_EQ(gxGetOpaqueClassTable("dispatcher"), other);
    });
}

}  // namespace
}  // namespace test
