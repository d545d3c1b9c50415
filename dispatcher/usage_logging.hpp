#pragma once

class Gfh_GANTRO_fn;

/// Records, once, that user code calls a function of the product's own. `from_scope` says that the
/// caller is one of the two synthetic scopes; `mode` is the dispatcher's `usage_logging_mode`.
/// `caller` and `callee` are pointers that the lookup's watch follows, each null once the host's
/// usage service deleted it. Answers false when the callee went; nothing reads it after that.
bool logFunctionUsageMaybe(Gfh_GANTRO_fn* const& caller, Gfh_GANTRO_fn* const& callee, int mode,
                           bool from_scope);
