#pragma once

/// Refreshes the current dispatcher's path, then clears every loaded code file that changed. With
/// `complete`, every folder is read again, whatever its time stamp says.
void gdRefreshPathAndClearChanged(bool complete);
