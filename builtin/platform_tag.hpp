#pragma once

/// Names 64-bit Linux, as the folder below "bin" and as the target of an extension.
inline constexpr char16_t kPlatformTag[] = u"tarvix64";
