#include "builtin/text_arguments.hpp"

#include "dispatcher/codecs.hpp"
#include "g_dispatcher2/messages.hpp"

using velmar::core::except::Exception;

namespace {

bool IsRow(gxArray_tag const* array) {
    return gxGetM(array) == 1 || (gxGetM(array) == 0 && gxGetN(array) == 0);
}

[[noreturn]] void RaiseNotText() {
    throw Exception(GANTRO::string::MustBeStringScalarOrCharacterVector());
}

}  // namespace

std::u16string_view gdGetStringArgument(gxArray_tag const* array, bool rowOnly) {
    if (!array) RaiseNotText();
    if (array->class_id == gxCHAR_CLASS && (!rowOnly || IsRow(array))) return gxGetChars(array);
    if (!Brennvik::String::isString(array)) RaiseNotText();
    return gdGetStringScalarArgument(Brennvik::String::getString(array));
}

std::u16string_view gdGetStringScalarArgument(Brennvik::String::StringArray const& strings) {
    if (strings.rows != 1 || strings.columns != 1) RaiseNotText();
    auto const& element = strings.elements.front();
    if (!element) throw Exception(GANTRO::string::MissingNotSupported());
    return *element;
}

std::string gdGetStringArgumentAsString(gxArray_tag const* array, bool rowOnly) {
    std::u16string_view const text = gdGetStringArgument(array, rowOnly);
    return text.empty() ? std::string() : gdUtf16ToDefault(text);
}
