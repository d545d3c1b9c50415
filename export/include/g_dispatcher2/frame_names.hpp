// Values that describe an execution frame to the host's engine. One thread uses each at a time.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "platform/interfaces/execution_stack.hpp"

namespace Brennvik::kve {

/// A frame's file and function, in the forms that users see. Narrow names are in the default
/// character set.
class BVG_EXPORT ExecutionFrameDescriptor {
public:
    /// The last four arguments are kept for the host, which gives them their meaning.
    ExecutionFrameDescriptor(std::u16string const& full_file_name,
                             std::u16string const& complete_function_name,
                             unsigned long first_number, unsigned long second_number,
                             DispatcherFunctionHandleToken const* token, bool flag);

    /// Without its folder.
    std::u16string GetFileName() const;
    std::u16string const& GetUnicodeCompleteFunctionName() const { return complete_name_; }
    std::string const& GetCompleteFunctionName() const;
    /// The partial name; empty when there is none.
    std::string GetFunctionName() const;
    std::u16string GetUnicodeFunctionName() const;
    /// The complete name without its file.
    std::string GetUserFunctionName() const;

    unsigned long GetFirstNumber() const { return first_number_; }
    unsigned long GetSecondNumber() const { return second_number_; }
    DispatcherFunctionHandleToken const* GetToken() const { return token_; }
    bool GetFlag() const { return flag_; }

private:
    std::u16string full_file_name_;
    std::u16string complete_name_;
    unsigned long first_number_;
    unsigned long second_number_;
    DispatcherFunctionHandleToken const* token_;
    bool flag_;
    mutable std::optional<std::string> narrow_complete_name_;
};

/// The two names of a frame.
class BVG_EXPORT ExecutionFrameNames {
public:
    ExecutionFrameNames(std::u16string full_file_name, std::u16string complete_function_name)
        : full_file_name_(std::move(full_file_name)),
          complete_name_(std::move(complete_function_name)) {}

    std::u16string const& GetFullFileName() const { return full_file_name_; }
    std::u16string const& GetCompleteFunctionName() const { return complete_name_; }

private:
    std::u16string full_file_name_;
    std::u16string complete_name_;
};

}  // namespace Brennvik::kve
