#pragma once

/// Lets the array library make objects of the classes that builtin libraries declare. Only the
/// first call in a process does anything.
void RegisterDispatcherOpaqueClass();
