// Makes the compiler lay out the virtual table of each class that scripts/check-layout compares.
// A class that lives in one source file is laid out by compiling that file.
#include <tuple>

#include "builtin/Gfh_builtin.hpp"
#include "builtin/Glm_builtin.hpp"
#include "dispatcher/BuiltinCollectState.hpp"
#include "dispatcher/checkers.hpp"
#include "g_dispatcher2/Gdispatcher.hpp"
#include "g_dispatcher2/Gfh_GANTRO_fn_impl.hpp"
#include "g_dispatcher2/Gfh_error.hpp"
#include "g_dispatcher2/Gfh_file.hpp"
#include "g_dispatcher2/Glm_GANTRO_fn_impl.hpp"
#include "g_dispatcher2/Glm_LoadModuleClient.hpp"
#include "g_dispatcher2/Glm_file.hpp"
#include "g_dispatcher2/call_frame.hpp"
#include "g_dispatcher2/gdSearch.hpp"
#include "g_dispatcher2/gdWhichInfo.hpp"
#include "g_dispatcher2/hooks.hpp"
#include "g_dispatcher2/resolver.hpp"
#include "search/Gpathctx.hpp"
#include "search/gdSearchWrapper.hpp"

/// Deleting through a pointer calls the destructor through its slot.
template <class Class>
void Delete(Class* object) {
    delete object;
}

template void Delete(Gfunction_handle*);
template void Delete(Gfh_GANTRO_fn*);
template void Delete(Gfh_GANTRO_fn_impl*);
template void Delete(Gfh_file*);
template void Delete(Gfh_error*);
template void Delete(Glm_GANTRO_fn*);
template void Delete(Glm_GANTRO_fn_impl*);
template void Delete(Glm_file*);
template void Delete(IGlmUnloadEventListener*);
template void Delete(Glm_LoadModuleClient*);
template void Delete(IBreakpointReporter*);
template void Delete(IExecutionFrame*);
template void Delete(FunctionExecutionFrame*);
template void Delete(gdFunctionCallProtectedDispatcher*);
template void Delete(Brennvik::builtin::IBuiltinModule*);
template void Delete(IGantroFunctionTable*);
template void Delete(IPathNotificationClient*);
template void Delete(IGpathctx*);
template void Delete(gdLogging*);
template void Delete(gdPathNotification*);
template void Delete(BaseFunctionChecker*);
template void Delete(BuiltinChecker*);
template void Delete(NonBuiltinChecker*);
template void Delete(SameTypeChecker*);
template void Delete(FunctionChecker*);
template void Delete(NoFunctionTypeChecker*);
template void Delete(OOPSConstructorChecker*);
template void Delete(FunctionNoHelpChecker*);
template void Delete(BuiltinCollectState*);
template void Delete(BuiltinFunctionCollectState*);
template void Delete(Brennvik::Dispatcher::IResolver*);
template void Delete(Brennvik::Dispatcher::FunctionHandleResolvingVisitor*);
template void Delete(velmar::core::except::IException*);
template void Delete(Brennvik::Dispatcher::MultipleSymbolDefinitionsFound*);
template void Delete(gdSearch*);
template void Delete(gdSearchWrapper*);
template void Delete(gdWhichInfo*);
template void Delete(gdSelector*);
template void Delete(gdNonPrivateFunctionSelector*);
template void Delete(gdCaseSensitiveFunctionSelector*);

/// A final class whose destructor is defined elsewhere is deleted without its table, but the
/// pointer to one of its own virtual operations is a slot.
auto FinalClasses() {
    return std::make_tuple(&Gdispatcher::is_help_file, &Gpathctx::get_change_count,
                           &Glm_builtin::load_gf, &Gfh_builtin::dispatch_gf);
}
