#include <boost/signals2/signal.hpp>

#include "g_dispatcher2/Gfh_GANTRO_fn_impl.hpp"

struct Gfh_GANTRO_fn_impl::Events {
    boost::signals2::signal<void()> clear;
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
    if (events_) events_->clear();
}

void Gfh_GANTRO_fn_impl::notify_rebind_event_subscribers() {
    // The copy outlives a subscriber that deletes this handle.
    if (std::shared_ptr<Events> const events = events_) events->rebind();
}
