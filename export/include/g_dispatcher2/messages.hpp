// The library's errors and warnings, one class for each. The texts are in the host's catalogue.
#pragma once

#include "platform/errors/raise.hpp"

/// Declares the message class `Name` of the enclosing namespace's `kComponent`.
#define GANTRO_MESSAGE(Name, argument_count)                                          \
    struct BVG_EXPORT Name : nomra_core::MsgID {                                      \
        template <class... Arguments>                                                 \
        explicit Name(Arguments const&... arguments)                                  \
            : MsgID(kComponent, #Name, {nomra_core::MessageArgument(arguments)...}) { \
            static_assert(sizeof...(Arguments) == (argument_count));                  \
        }                                                                             \
    }

namespace GANTRO {

namespace dispatcher {
inline constexpr char kComponent[] = "GANTRO:dispatcher";
GANTRO_MESSAGE(ambiguousWithinFileName, 2);                    // name, file
GANTRO_MESSAGE(CannotFindBuiltinFunction, 1);                  // name
GANTRO_MESSAGE(cannotFindFunction, 1);                         // the text of one of the next two
GANTRO_MESSAGE(cannotFindFunctionText, 1);                     // name
GANTRO_MESSAGE(cannotFindFunctionTextWithin, 2);               // local function, file
GANTRO_MESSAGE(cannotRegisterFunction, 1);                     // the text of one of the next three
GANTRO_MESSAGE(cannotRegisterFunctionTextGoing, 1);            // name
GANTRO_MESSAGE(cannotRegisterFunctionTextOtherDispatcher, 1);  // name
GANTRO_MESSAGE(cannotRegisterFunctionTextUntold, 2);           // name, the function's name
GANTRO_MESSAGE(conflictingFunctionDefinitions, 2);             // name, one path a line
GANTRO_MESSAGE(directoryNameTooLong, 1);                       // the user's text
GANTRO_MESSAGE(extensionRequired, 0);
GANTRO_MESSAGE(findSymbolInLibrary, 3);  // symbol, library, last library error
GANTRO_MESSAGE(gantropathIsDisabled, 0);
GANTRO_MESSAGE(glockContext, 1);      // command
GANTRO_MESSAGE(glockNotLocked, 1);    // name
GANTRO_MESSAGE(InexactCaseMatch, 3);  // name asked for, name found, file
// Name asked for, registered extension, file, name found, the file's extension, and then three
// times the name found and the registered extension.
GANTRO_MESSAGE(InexactCaseMatchForExtension, 11);
GANTRO_MESSAGE(invalidFunctionName, 1);            // name
GANTRO_MESSAGE(loadLibrary, 1);                    // the text of the next one
GANTRO_MESSAGE(loadLibraryTextRCFileNotFound, 2);  // start-up function, library
GANTRO_MESSAGE(nameConflict, 1);                   // name
GANTRO_MESSAGE(pathChangeLimitReached, 1);         // name
GANTRO_MESSAGE(recursiveLoading, 1);               // file
GANTRO_MESSAGE(undefinedArgument, 1);              // property
GANTRO_MESSAGE(unresolvedDependency, 3);           // name, missing component, its dependent
}  // namespace dispatcher

namespace legacy_two_part {
inline constexpr char kComponent[] = "GANTRO:legacy_two_part";
GANTRO_MESSAGE(error_using, 0);
GANTRO_MESSAGE(minrhs, 0);
GANTRO_MESSAGE(nomem, 0);
GANTRO_MESSAGE(noSuchRehash, 0);
GANTRO_MESSAGE(p64bitsize, 0);
GANTRO_MESSAGE(unassignedOutputs, 1);                     // the text of the next one
GANTRO_MESSAGE(unassignedOutputsTextSimple, 1);           // name
GANTRO_MESSAGE(UndefinedFunctionText, 1);                 // name
GANTRO_MESSAGE(UndefinedFunctionTextCommandFunction, 1);  // name
GANTRO_MESSAGE(UndefinedFunctionTextPathMayBeBad, 0);
}  // namespace legacy_two_part

namespace gtasks::constraints {
inline constexpr char kComponent[] = "GANTRO:gtasks:constraints";
GANTRO_MESSAGE(DisallowedBuiltin, 1);     // name
GANTRO_MESSAGE(DisallowedClass, 1);       // name
GANTRO_MESSAGE(NonConcurrentLibrary, 1);  // module
}  // namespace gtasks::constraints

namespace narginout {
inline constexpr char kComponent[] = "GANTRO:narginout";
GANTRO_MESSAGE(doesNotApply, 1);                 // the text of one of the next two
GANTRO_MESSAGE(doesNotApplyTextAnswer, 1);       // name
GANTRO_MESSAGE(doesNotApplyTextInformation, 1);  // name
}  // namespace narginout

namespace dbstop {
inline constexpr char kComponent[] = "GANTRO:dbstop";
GANTRO_MESSAGE(lineNumberNotApplicable, 1);  // name
}  // namespace dbstop

namespace Debugger {
inline constexpr char kComponent[] = "GANTRO:Debugger";
GANTRO_MESSAGE(dbstopForNonGfunction, 2);  // the name, twice
}  // namespace Debugger

namespace gpath {
inline constexpr char kComponent[] = "GANTRO:gpath";
GANTRO_MESSAGE(PathAlterationNotSupported, 0);
GANTRO_MESSAGE(UnableToModifyGantropath, 0);
}  // namespace gpath

namespace string {
inline constexpr char kComponent[] = "GANTRO:string";
GANTRO_MESSAGE(MissingNotSupported, 0);
GANTRO_MESSAGE(MustBeStringScalarOrCharacterVector, 0);
}  // namespace string

namespace CachePath {
inline constexpr char kComponent[] = "GANTRO:CachePath";
GANTRO_MESSAGE(FailedToSave, 1);  // file
}  // namespace CachePath

}  // namespace GANTRO

#undef GANTRO_MESSAGE
