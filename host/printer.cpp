/*
 * Turns a value into lines of UTF-16 text by recursion: lines_of picks a formatter by class, and
 * those for cells and structs call it again for what they hold. Each level returns finished lines
 * and its caller puts the indent in front, so no depth is passed down. format joins the lines, and
 * print writes the result to the console and flushes it.
 */
#include "host/printer.hpp"

#include <array>
#include <charconv>
#include <cmath>

#include "platform/arrays/string_array.hpp"
#include "platform/console/console.hpp"
#include "platform/text/convert.hpp"

namespace host {
namespace {

using Lines = std::vector<std::u16string>;
using tq::i18n::utf8_to_ustring;

constexpr std::u16string_view kIndent = u"  ";

// Between these a number is written without an exponent.
constexpr double kLeastPlainNumber = 1e-4;
constexpr double kPlainNumberLimit = 1e16;

Lines lines_of(gxArray_tag const* value);

// Null, as an unset element gives, is not a container.
bool is_container(gxArray_tag const* value) {
    return value && (value->class_id == gxCELL_CLASS || value->class_id == gxSTRUCT_CLASS);
}

void append(Lines& lines, Lines const& more, std::u16string_view indent) {
    for (std::u16string const& line : more) lines.push_back(std::u16string(indent) + line);
}

/// The fewest digits that read back as the same number.
std::string digits_of(double number) {
    double const size = std::abs(number);
    // Zero has to be named, as it lies below the least plain size. 0.0001 is written out, while
    // 0.00001 becomes 1e-05.
    bool const plain = size == 0 || (size >= kLeastPlainNumber && size < kPlainNumberLimit);
    auto const notation = plain ? std::chars_format::fixed : std::chars_format::scientific;
    // Even a long result such as -1.2345678901234567e-308 takes 24 characters, so the error code
    // of to_chars is not looked at.
    std::array<char, 32> digits;
    return {digits.begin(), std::to_chars(digits.begin(), digits.end(), number, notation).ptr};
}

std::string number_text(gxArray_tag const* value) {
    // Matrices and empty arrays show only size and class, as in [2x3 double]. This also keeps
    // gxGetScalar from raising on an empty array.
    if (gxGetNumberOfElements(value) != 1) {
        return "[" + std::to_string(gxGetM(value)) + "x" + std::to_string(gxGetN(value)) + " " +
               gxGetClassName(value) + "]";
    }
    double const number = gxGetScalar(value);
    if (value->class_id == gxLOGICAL_CLASS) return number != 0 ? "true" : "false";
    return digits_of(number);
}

Lines char_lines(gxArray_tag const* value) {
    // At least one row, so that an empty text still shows as one blank line.
    Lines rows(std::max<std::size_t>(gxGetM(value), 1));
    std::u16string_view const by_columns = gxGetChars(value);
    // Characters are stored column by column: with 2 rows, "acbd" gives the lines "ab" and "cd".
    for (std::size_t i = 0; i < by_columns.size(); ++i) rows[i % rows.size()] += by_columns[i];
    return rows;
}

Lines string_lines(gxArray_tag const* value) {
    Lines lines;
    for (auto const& text : Brennvik::String::getString(value).elements) {
        lines.push_back(text.value_or(u"<missing>"));
    }
    return lines;
}

Lines cell_lines(gxArray_tag const* cell) {
    Lines lines;
    for (std::size_t i = 0; i < gxGetNumberOfElements(cell); ++i) {
        gxArray_tag const* const element = gxGetCell(cell, i);
        // A plain element stays at the cell's own level; a nested cell or struct moves in by two
        // spaces.
        append(lines, lines_of(element), is_container(element) ? kIndent : u"");
    }
    return lines;
}

Lines struct_lines(gxArray_tag const* record) {
    Lines lines;
    // The elements of a struct array follow one another without a separator, and the field names
    // repeat for each.
    for (std::size_t i = 0; i < gxGetNumberOfElements(record); ++i) {
        for (int field = 0; field < gxGetNumberOfFields(record); ++field) {
            char const* const name = gxGetFieldNameByNumber(record, field);
            gxArray_tag const* const value = gxGetField(record, i, name);
            Lines const shown = lines_of(value);
            lines.push_back(utf8_to_ustring(name) + u":");
            // A single line joins its name, as in "x: 5", and an empty one leaves the bare "x:".
            // Containers go below the name even when they have one line.
            if (is_container(value) || shown.size() != 1) {
                append(lines, shown, kIndent);
            } else if (!shown.front().empty()) {
                lines.back() += u" " + shown.front();
            }
        }
    }
    return lines;
}

Lines lines_of(gxArray_tag const* value) {
    switch (value ? value->class_id : gxUNASSIGNED_CLASS) {
        case gxUNASSIGNED_CLASS:
            return {u""};
        case gxDOUBLE_CLASS:
        case gxINT32_CLASS:
        case gxLOGICAL_CLASS:
            return {utf8_to_ustring(number_text(value))};
        case gxCHAR_CLASS:
            return char_lines(value);
        case gxSTRING_CLASS:
            return string_lines(value);
        case gxCELL_CLASS:
            return cell_lines(value);
        case gxSTRUCT_CLASS:
            return struct_lines(value);
        default:
            return {u"<" + utf8_to_ustring(gxGetClassName(value)) + u">"};
    }
}

}  // namespace

std::u16string format(gxArray_tag const* value) {
    std::u16string text;
    for (std::u16string const& line : lines_of(value)) text += line + u'\n';
    return text;
}

void print(gxArray_tag const* value) {
    std::u16string const text = format(value);
    services::io::uout().write(text.data(), static_cast<std::streamsize>(text.size())).flush();
}

}  // namespace host
