#pragma once

class Gfh_GANTRO_fn;

/// Records, once, that user code calls a function of the product's own. `from_scope` says that the
/// caller is one of the two synthetic scopes; `mode` is the dispatcher's `usage_logging_mode`.
/// Answers false when the host's usage service deleted a handle or module, which may be the callee;
/// nothing reads it after that. The caller is null once the service deleted it.
bool logFunctionUsageMaybe(Gfh_GANTRO_fn*& caller, Gfh_GANTRO_fn* callee, int mode,
                           bool from_scope);
