// What these tests leave to a list context is checked for leaks by the sanitizer build.
#include <gmock/gmock.h>

#include "platform/arrays/array_lists.hpp"
#include "platform/arrays/classes.hpp"
#include "platform/arrays/string_array.hpp"
#include "platform/context/context.hpp"
#include "platform/names/memory.hpp"

namespace {

using namespace matrix;
using namespace Brennvik::String;
using Owned = unique_gxarray_ptr;

TEST(ArrayList, ATemporaryStaysOnItUntilSomethingTakesIt) {
    Owned const cell(gxCreateCellMatrix(1, 1));
    std::vector<Owned> owned;
    std::function<void(gxArray_tag*)> const takers[] = {
        gxDestroyArray, [&](gxArray_tag* array) { owned.push_back(from_gantro(array)); },
        [&](gxArray_tag* array) { gxSetCell(cell.get(), 0, array); },
        [&](gxArray_tag* array) {
            gxSetArrayScope(array, gxSCOPE_RETURNED);
            gxSetArrayScope(array, gxSCOPE_TEMPORARY);
            owned.emplace_back(array);
        }};
    for (auto const& take : takers) {
        pushArrayListContext();
        gxArray_tag* const array = gxCreateDoubleScalar(7);
        gxSetArrayScope(array, gxSCOPE_TEMPORARY);
        EXPECT_FALSE(isArrayListContextEmpty());
        take(array);
        EXPECT_TRUE(isArrayListContextEmpty());
        popArrayListContext({}, false);
    }
    for (auto const& array : owned) EXPECT_EQ(gxGetScalar(array.get()), 7);
    EXPECT_EQ(gxGetScalar(gxGetCell(cell.get(), 0)), 7);
}

TEST(ArrayList, OnlyWhatASuccessfulCallKeepsMovesToTheEnclosingList) {
    for (bool const unwinding : {false, true}) {
        pushArrayListContext();
        pushArrayListContext();
        gxArray_tag* const keep[] = {nullptr, gxCreateDoubleScalar(1)};
        gxCreateString("left behind");
        popArrayListContext(keep, unwinding);

        EXPECT_EQ(isArrayListContextEmpty(), unwinding);
        if (!unwinding) gxDestroyArray(keep[1]);
        EXPECT_TRUE(isArrayListContextEmpty());
        popArrayListContext({}, false);
    }
    EXPECT_THROW(popArrayListContext({}, false), std::logic_error);
}

TEST(AllocList, EachBlockIsFreedOnceWhicheverListHoldsIt) {
    Owned const text(gxCreateString("é"));
    char16_t* const untracked = gxArrayToUTF16(text.get());
    pushAllocListContext();
    char16_t* const outer = gxArrayToUTF16(text.get());
    pushAllocListContext();
    EXPECT_EQ(std::u16string(gxArrayToUTF16(text.get())), u"é");
    gxFreeEx(outer);
    gxFreeEx(untracked);
    popAllocListContext();
    popAllocListContext();
}

TEST(Array, WritingToASharedCopyLeavesTheOriginal) {
    char const* const fields[] = {"a", "b"};
    Owned original(gxCreateStructMatrix(2, 1, fields));
    gxSetFieldByNumber(original.get(), 1, 0, gxCreateString("old"));
    gxSetFieldByNumber(original.get(), 0, 1, gxCreateInt32Scalar(-5));
    Owned const copy(gxCreateSharedDataCopy(original.get()));

    gxSetFieldByNumber(copy.get(), 1, 0, gxCreateString("new"));

    EXPECT_EQ(gxGetChars(gxGetField(original.get(), 1, "a")), u"old");
    original.reset();
    EXPECT_EQ(gxGetChars(gxGetField(copy.get(), 1, "a")), u"new");
    EXPECT_EQ(gxGetScalar(gxGetField(copy.get(), 0, "b")), -5);
    EXPECT_EQ(gxGetField(copy.get(), 2, "a"), nullptr);
    EXPECT_EQ(gxGetField(copy.get(), 0, "c"), nullptr);
}

TEST(Array, WrongKindsBoundsAndSizesAreRefused) {
    char const* const fields[] = {"a"};
    Owned const record(gxCreateStructMatrix(2, 1, fields));
    Owned const cell(gxCreateCellMatrix(1, 2));

    EXPECT_THROW(gxGetScalar(cell.get()), std::logic_error);
    EXPECT_THROW(gxGetScalar(Owned(gxCreateDoubleMatrix(0, 3)).get()), std::logic_error);
    EXPECT_THROW(gxGetCell(record.get(), 0), std::logic_error);
    EXPECT_THROW(gxSetCell(cell.get(), 2, gxCreateUnassigned()), std::logic_error);
    EXPECT_THROW(gxSetFieldByNumber(record.get(), 0, 1, gxCreateUnassigned()), std::logic_error);
    EXPECT_THROW(gxCreateCellMatrix(SIZE_MAX / 2 + 1, 2), std::bad_alloc);
    EXPECT_EQ(gxGetField(cell.get(), 0, "a"), nullptr);
    EXPECT_EQ(gxArrayToUTF16(cell.get()), nullptr);
}

TEST(Array, ScalarTextDependsOnShapeAndFlags) {
    struct {
        Owned array;
        bool plain, with_empty, with_missing;
    } const cases[] = {
        {Owned(gxCreateString("row")), true, true, true},
        {Owned(gxCreateString("")), true, true, true},
        {Owned(gxCreateCharMatrix(0, 3)), false, true, false},
        {Owned(gxCreateCharMatrix(2, 1)), false, false, false},
        {Owned(createString({1, 1, {u"one"}})), true, true, true},
        {Owned(createString({1, 1, {std::nullopt}})), false, false, true},
        {Owned(createString({1, 2, {u"a", u"b"}})), false, false, false},
        {Owned(gxCreateDoubleScalar(1)), false, false, false},
        {nullptr, false, false, false},
    };
    for (auto const& each : cases) {
        SCOPED_TRACE(&each - cases);
        EXPECT_EQ(isNonMissingScalarText(each.array.get()), each.plain);
        EXPECT_EQ(isScalarText(each.array.get(), true, false), each.with_empty);
        EXPECT_EQ(isScalarText(each.array.get(), false, true), each.with_missing);
    }
}

struct ClassesTest : testing::Test {
    velmar::jvr::Context context;
    velmar::jvr::ActiveContext active{&context};
};

TEST_F(ClassesTest, AForgottenClassTakesItsStaticMethodsButNotItsObjects) {
    gxDefineClass("p.Shape", 20, "handle");
    gxDefineStaticMethod("p.Shape.make");
    gxDefineStaticMethod("p.ShapeList.make");
    Owned const object(gxCreateClassArray("p.Shape"));

    gxForgetClass("p.Shape");

    EXPECT_FALSE(gxFindClass("p.Shape"));
    EXPECT_EQ(gxCreateClassArray("p.Shape"), nullptr);
    EXPECT_EQ(gxCreateStaticMethodArray("p.Shape.make"), nullptr);
    EXPECT_NE(Owned(gxCreateStaticMethodArray("p.ShapeList.make")), nullptr);
    EXPECT_EQ(gxGetClassIndex(object.get()), 20);
    EXPECT_STREQ(gxGetClassName(object.get()), "p.Shape");
    EXPECT_STREQ(gxGetSubclass(object.get()), "handle");
}

TEST_F(ClassesTest, AnOpaqueClassIsAskedFirstAndMayAskBack) {
    auto* table = static_cast<xxFcnTable*>(ktCalloc(1, sizeof(xxFcnTable)));
    table->entries[xxFcnTable::kIsClassKnown] =
        reinterpret_cast<xxFcn>(+[](char const* name) { return std::string_view(name) == "Lazy"; });
    table->entries[xxFcnTable::kCreateClassArrayByName] =
        reinterpret_cast<xxFcn>(+[](char const* name) {
            gxDefineClass(name, 31, "value");
            return gxCreateClassArray(name);
        });
    EXPECT_EQ(gxSubclassOpaqueArray("lazy", table, 1), 0);
    ASSERT_NE(gxSubclassOpaqueArray("lazy", table, 0), 0);
    EXPECT_EQ(gxSubclassOpaqueArray("lazy", table, 0), 0);

    EXPECT_TRUE(gxFindClass("Lazy"));
    EXPECT_FALSE(gxFindClass("Other"));
    gxDefineClass("Lazy", 30, "value");
    EXPECT_EQ(gxGetClassIndex(Owned(gxCreateClassArray("Lazy")).get()), 31);
}

TEST(ClassNames, LengthLimitsHoldToTheLastUnit) {
    EXPECT_TRUE(gxIsValidGanName(std::string(255, 'a').c_str()));
    EXPECT_TRUE(gxIsValidGanNamePart("aB_9.c", 4));
    EXPECT_FALSE(gxIsValidGanName(std::string(256, 'a').c_str()));
    for (char const* name : {"", "_a", "9a", "a.b", "aé"}) EXPECT_FALSE(gxIsValidGanName(name));

    gxMethod const method{u"abc"};
    char16_t path[4];
    gxGetMethodFullPath(&method, path, 4);
    EXPECT_EQ(std::u16string(path), u"abc");
    gxGetMethodFullPath(&method, path, 3);
    EXPECT_EQ(std::u16string(path), u"");
}

}  // namespace
