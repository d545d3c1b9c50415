/*
 * Derives the short and narrow forms of a stack frame's names on demand from the two full texts
 * given at construction. The narrow complete name is converted once and kept, and the narrow
 * partial name is cut from it. The other forms are computed anew at each call.
 */
#include "g_dispatcher2/frame_names.hpp"

#include <string_view>

#include "dispatcher/codecs.hpp"
#include "g_dispatcher2/Gfh_GANTRO_fn_impl.hpp"
#include "platform/names/memory.hpp"

namespace Brennvik::kve {

ExecutionFrameDescriptor::ExecutionFrameDescriptor(std::u16string const& full_file_name,
                                                   std::u16string const& complete_function_name,
                                                   unsigned long first_number,
                                                   unsigned long second_number,
                                                   DispatcherFunctionHandleToken const* token,
                                                   bool flag)
    : full_file_name_(full_file_name),
      complete_name_(complete_function_name),
      first_number_(first_number),
      second_number_(second_number),
      token_(token),
      flag_(flag) {}

std::u16string ExecutionFrameDescriptor::GetFileName() const {
    return gdReverseSearchDirSep(full_file_name_.c_str(), full_file_name_.size());
}

std::string const& ExecutionFrameDescriptor::GetCompleteFunctionName() const {
    // Filled by the first call and then left alone, so the returned reference holds as long as the
    // descriptor does.
    if (!narrow_complete_name_) narrow_complete_name_ = gdUtf16ToDefault(complete_name_);
    return *narrow_complete_name_;
}

std::string ExecutionFrameDescriptor::GetFunctionName() const {
    // The partial name arrives in a buffer that this pointer must free, so the text is copied out
    // before it goes. A null result becomes an empty string.
    ktUniquePtr<char> const name(gdPartialFunctionName(GetCompleteFunctionName().c_str()));
    return name ? name.get() : "";
}

std::u16string ExecutionFrameDescriptor::GetUnicodeFunctionName() const {
    return gdPartialFunctionName(complete_name_);
}

std::string ExecutionFrameDescriptor::GetUserFunctionName() const {
    std::u16string_view name = complete_name_;
    // The extra 1 is for the ">" itself: with file "/a/f.m", "/a/f.m>g" loses 7 units and leaves
    // "g". A name without this prefix is returned whole.
    if (name.starts_with(full_file_name_ + u'>')) name.remove_prefix(full_file_name_.size() + 1);
    return gdUtf16ToDefault(name);
}

}  // namespace Brennvik::kve
