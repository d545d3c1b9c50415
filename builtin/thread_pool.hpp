// Which builtins and libraries may run in thread-pool mode. The lists that say so are read from the
// install root on first use, once for the whole process.
#pragma once

/// The deny list wins over the allow list, and either over the manifest's word, `suitable`.
bool IsBuiltinAdmitted(char const* name, bool suitable);

/// Records the refusal as usage data and raises it.
[[noreturn]] void RefuseBuiltin(char const* name);

/// In thread-pool mode, refuses a library that the allow list lacks or that has no name (null). The
/// refusal is recorded, and raised unless the logger's mask says that recording is enough.
void AdmitLibrary(char const* module_name);
