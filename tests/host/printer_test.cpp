#include "platform/arrays/string_array.hpp"
#include "tests/support/world.hpp"

namespace {

gxArray_tag* cell_of(std::initializer_list<gxArray_tag*> elements) {
    gxArray_tag* const cell = gxCreateCellMatrix(elements.size(), 1);
    std::size_t index = 0;
    for (gxArray_tag* element : elements) gxSetCell(cell, index++, element);
    return cell;
}

gxArray_tag* struct_of(gxArray_tag* a, gxArray_tag* b) {
    char const* const fields[] = {"a", "b"};
    gxArray_tag* const record = gxCreateStructMatrix(1, 1, fields);
    gxSetFieldByNumber(record, 0, 0, a);
    gxSetFieldByNumber(record, 0, 1, b);
    return record;
}

TEST(Printer, ShowsEveryKindOfValue) {
    std::pair<gxArray_tag*, char const*> const values[] = {
        {gxCreateDoubleScalar(3), "3"},
        {gxCreateDoubleScalar(100000), "100000"},
        {gxCreateDoubleScalar(-0.00012345678901234567), "-0.00012345678901234567"},
        {gxCreateDoubleScalar(1e21), "1e+21"},
        {gxCreateDoubleScalar(0.1 + 0.2), "0.30000000000000004"},
        {gxCreateDoubleScalar(-2.2250738585072014e-308), "-2.2250738585072014e-308"},
        {gxCreateInt32Scalar(-7), "-7"},
        {gxCreateLogicalScalar(false), "false"},
        {gxCreateDoubleMatrix(0, 3), "[0x3 double]"},
        {gxCreateString("größe"), "größe"},
        {Brennvik::String::createString({2, 1, {u"a", std::nullopt}}), "a\n<missing>"},
        {cell_of({gxCreateString("a"), gxCreateString(""), cell_of({gxCreateString("b")})}),
         "a\n\n  b"},
        {struct_of(gxCreateLogicalScalar(true), struct_of(nullptr, cell_of({gxCreateString("x")}))),
         "a: true\nb:\n  a:\n  b:\n    x"},
    };
    for (auto const& [value, expected] : values) {
        EXPECT_EQ(test::printed(Gprotected_gxArray(value).get()), expected);
    }
}

}  // namespace
