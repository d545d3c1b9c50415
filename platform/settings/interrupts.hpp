#pragma once

#include "platform/export.hpp"

/// Sets, for its lifetime, whether the host may interrupt the calling thread's work.
class BVG_EXPORT ktInterruptMode {
public:
    enum Mode { off, on };

    explicit ktInterruptMode(Mode mode);
    ~ktInterruptMode();
    ktInterruptMode(ktInterruptMode const&) = delete;
    ktInterruptMode& operator=(ktInterruptMode const&) = delete;

    /// What a host asks before it acts on an interrupt; `on` outside every scope.
    static Mode current();

private:
    Mode previous_;
};
