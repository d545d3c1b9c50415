// The text of every message, as a pattern of ICU's MessageFormat: {0} is the first argument. An
// apostrophe next to a brace would quote it, so names stand in double quotes.
#include "platform/errors/message_texts_internal.hpp"

namespace tq::i18n {
namespace {

struct MessageText {
    std::string_view id;
    char const* pattern;
};

// clang-format off
constexpr MessageText kMessageTexts[] = {
    // Arguments of a call.
    {"GANTRO:maxlhs", "The call asks for more outputs than the function gives."},
    {"GANTRO:maxrhs", "The call passes more inputs than the function takes."},
    {"GANTRO:minrhs", "The call passes fewer inputs than the function needs."},
    {"GANTRO:legacy_two_part:minrhs", "The call passes fewer inputs than the function needs."},
    {"GANTRO:legacy_two_part:unassignedOutputs", "{0}"},
    {"GANTRO:legacy_two_part:unassignedOutputsTextSimple",
     "\"{0}\" returned without setting every output that was asked for."},
    {"GANTRO:narginout:doesNotApply", "{0}"},
    {"GANTRO:narginout:doesNotApplyTextAnswer",
     "The inputs and outputs of \"{0}\" cannot be counted for this kind of function."},
    {"GANTRO:narginout:doesNotApplyTextInformation",
     "The builtin \"{0}\" does not declare how many inputs and outputs it has."},
    {"GANTRO:string:MissingNotSupported", "A missing string cannot be used here."},
    {"GANTRO:string:MustBeStringScalarOrCharacterVector",
     "The argument must be one text: a single string or a row of characters."},

    // Finding functions.
    {"GANTRO:legacy_two_part:UndefinedFunctionText", "No function or variable is named \"{0}\"."},
    {"GANTRO:legacy_two_part:UndefinedFunctionTextCommandFunction",
     "No function named \"{0}\" takes these arguments."},
    {"GANTRO:legacy_two_part:UndefinedFunctionTextPathMayBeBad",
     "A standard function was not found. The search path may be damaged."},
    {"GANTRO:dispatcher:ambiguousWithinFileName",
     "\"{0}\" matches more than one function in {1}. Put the name of its enclosing function "
     "and \"/\" before it."},
    {"GANTRO:dispatcher:CannotFindBuiltinFunction", "No builtin is named \"{0}\"."},
    {"GANTRO:dispatcher:cannotFindFunction", "{0}"},
    {"GANTRO:dispatcher:cannotFindFunctionText", "The function \"{0}\" was not found."},
    {"GANTRO:dispatcher:cannotFindFunctionTextWithin",
     "The function \"{0}\" was not found in {1}."},
    {"GANTRO:dispatcher:cannotRegisterFunction", "{0}"},
    {"GANTRO:dispatcher:cannotRegisterFunctionTextGoing",
     "A function that is being deleted cannot be registered as \"{0}\"."},
    {"GANTRO:dispatcher:cannotRegisterFunctionTextOtherDispatcher",
     "A function of another dispatcher cannot be registered as \"{0}\"; it would not tell this "
     "one when it is deleted."},
    {"GANTRO:dispatcher:cannotRegisterFunctionTextUntold",
     "\"{1}\" cannot be registered as \"{0}\": a function that is not made on the library's "
     "function base can be registered only as a main function under its own name."},
    {"GANTRO:dispatcher:conflictingFunctionDefinitions",
     "\"{0}\" has several definitions, and none takes precedence:\n{1}"},
    {"GANTRO:dispatcher:directoryNameTooLong", "This path is too long: {0}"},
    {"GANTRO:dispatcher:extensionRequired", "A full path must include the extension of the file."},
    {"GANTRO:dispatcher:InexactCaseMatch",
     "No function is named \"{0}\". \"{1}\", in {2}, differs only in letter case."},
    {"GANTRO:dispatcher:InexactCaseMatchForExtension",
     "No function \"{0}\" has the extension \"{1}\". The file {2} defines \"{3}\", but the letter "
     "case of its extension \"{4}\" is wrong. Rename it to {5}{6}, or copy it to {7}{8}: only "
     "{9}{10} can be called."},
    {"GANTRO:dispatcher:invalidFunctionName", "\"{0}\" is not a valid function name."},
    {"GANTRO:dispatcher:nameConflict",
     "A file defines \"{0}\", which is also the name of a builtin. Rename the file to keep the "
     "two apart."},
    {"GANTRO:dispatcher:pathChangeLimitReached",
     "The search for \"{0}\" was given up because the search path kept changing."},
    {"GANTRO:dispatcher:undefinedArgument", "Builtins have no property named \"{0}\"."},
    {"GANTRO:dispatcher:unresolvedDependency",
     "\"{0}\" cannot be resolved: the component \"{1}\", on which \"{2}\" depends, is not "
     "registered."},

    // Loading and locking.
    {"GANTRO:dispatcher:findSymbolInLibrary", "The symbol \"{0}\" was not found in {1}. {2}"},
    {"GANTRO:dispatcher:glockContext", "{0} has no running function to act on."},
    {"GANTRO:dispatcher:glockNotLocked",
     "\"{0}\" cannot be unlocked, because no such function is in memory."},
    {"GANTRO:dispatcher:loadLibrary", "{0}"},
    {"GANTRO:dispatcher:loadLibraryTextRCFileNotFound",
     "The start-up function \"{0}\" of the library {1} was not found."},
    {"GANTRO:dispatcher:recursiveLoading", "{0} is needed in the course of its own loading."},

    // Thread-pool mode.
    {"GANTRO:gtasks:constraints:DisallowedBuiltin",
     "The builtin \"{0}\" cannot run in a thread pool."},
    {"GANTRO:gtasks:constraints:DisallowedClass",
     "The class \"{0}\" cannot be used in a thread pool."},
    {"GANTRO:gtasks:constraints:NonConcurrentLibrary",
     "The library \"{0}\" cannot be loaded in a thread pool."},

    // Breakpoints.
    {"GANTRO:dbstop:lineNumberNotApplicable",
     "\"{0}\" has no lines, so its breakpoint cannot have a line number."},
    {"GANTRO:Debugger:dbstopForNonGfunction",
     "\"{0}\" has no source code to step through. The debugger will stop just before \"{1}\" is "
     "called."},

    // The search path.
    {"GANTRO:CachePath:FailedToSave", "The toolbox path cache could not be written to {0}."},
    {"GANTRO:dispatcher:gantropathIsDisabled", "Setting the search path has been disabled."},
    {"GANTRO:gpath:CannotReadFolder", "The folder {0} cannot be searched: {1}."},
    {"GANTRO:gpath:InvalidFolderName", "\"{0}\" is not the name of a folder."},
    {"GANTRO:gpath:NotAPlainFolder",
     "{0} is a private, class or package folder. Put the folder that holds it on the search path "
     "instead."},
    {"GANTRO:gpath:PathAlterationNotSupported", "The search path of this application is fixed."},
    {"GANTRO:gpath:UnableToModifyGantropath", "The search path could not be changed."},
    {"GANTRO:legacy_two_part:noSuchRehash",
     "The kind of refresh must be \"path\", \"pathreset\", \"toolbox\", \"toolboxreset\" or "
     "\"toolboxcache\"."},
    {"GANTRO:storage:CannotObserveFile", "Changes to the file {0} cannot be noticed: {1}."},

    // Others.
    {"GANTRO:events:handlerFailed", "The handler of an event failed: {0}"},
    {"GANTRO:legacy_two_part:error_using", "Error in"},
    {"GANTRO:legacy_two_part:nomem", "There is not enough memory."},
    {"GANTRO:legacy_two_part:p64bitsize", "A size is above the limit of 2147483647."},
};
// clang-format on

}  // namespace

char const* find_message_pattern(std::string_view id) {
    for (auto const& text : kMessageTexts) {
        if (text.id == id) return text.pattern;
    }
    return nullptr;
}

}  // namespace tq::i18n
