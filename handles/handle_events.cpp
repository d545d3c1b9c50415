#include <boost/signals2/signal.hpp>
#include <exception>
#include <vector>

#include "dispatcher/host_errors.hpp"
#include "g_dispatcher2/Gfh_GANTRO_fn_impl.hpp"

namespace {

/// Calls every subscriber, also after one failed, and answers the errors.
struct CollectErrors {
    using result_type = std::vector<std::exception_ptr>;

    template <class Calls>
    result_type operator()(Calls call, Calls end) const {
        result_type errors;
        for (; call != end; ++call) {
            try {
                *call;
            } catch (boost::signals2::expired_slot const&) {
                // what it tracked has gone, and so has the subscription
            } catch (...) {
                errors.push_back(std::current_exception());
            }
        }
        return errors;
    }
};

}  // namespace

struct Gfh_GANTRO_fn_impl::Events {
    /// Fired by the destructor, which has no caller to raise to.
    boost::signals2::signal<void(), CollectErrors> clear;
    boost::signals2::signal<void()> rebind;
};

Gfh_GANTRO_fn_impl::Events& Gfh_GANTRO_fn_impl::events() {
    if (!events_) events_ = std::make_shared<Events>();
    return *events_;
}

boost::signals2::connection Gfh_GANTRO_fn_impl::add_clear_event_subscriber(EventSlot const& slot) {
    return events().clear.connect(slot);
}

boost::signals2::connection Gfh_GANTRO_fn_impl::add_rebind_event_subscriber(EventSlot const& slot) {
    return events().rebind.connect(slot);
}

void Gfh_GANTRO_fn_impl::notify_clear_event_subscribers() {
    if (!events_) return;
    for (std::exception_ptr& error : events_->clear()) {
        HandOnTeardownError(*dispatcher_, std::move(error));
    }
}

void Gfh_GANTRO_fn_impl::notify_rebind_event_subscribers() {
    // The copy outlives a subscriber that deletes this handle.
    if (std::shared_ptr<Events> const events = events_) events->rebind();
}
