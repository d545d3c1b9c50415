// The two objects through which a host hears from the dispatcher, on the calling thread.
#pragma once

#include "platform/export.hpp"

class Gfh_GANTRO_fn;

/// Hears of every call. The dispatcher borrows it.
class BVG_EXPORT gdLogging {
public:
    /// Answers whether log_function_exit is wanted for this call. An error stops the call.
    virtual bool log_function_entry(Gfh_GANTRO_fn* function);
    /// Must not throw.
    virtual void log_function_exit(Gfh_GANTRO_fn* function);
    virtual ~gdLogging();
};

/// Hears that names may now resolve differently. The defaults do nothing.
class BVG_EXPORT gdPathNotification {
public:
    /// Two arrays of `count` function and class indices, null when the count is 0.
    virtual void refresh_notification(int count, int* funcidxs, int* typeidxs);
    /// Offered to hosts; the dispatcher never calls it.
    virtual void function_clear_notification(Gfh_GANTRO_fn* function);
    /// The handle is about to be deleted with its module. Must not throw.
    virtual void function_delete_notification(Gfh_GANTRO_fn* function);
    /// A name that meant this handle may now mean another. Also sent from the destructor of a
    /// public handle, and must not throw then.
    virtual void function_rebind_notification(Gfh_GANTRO_fn* function);
    virtual ~gdPathNotification();

    /// Asks for one refresh notification per path change in place of a notice per handle. Read when
    /// the object is installed.
    bool use_refresh_notification = false;
};
