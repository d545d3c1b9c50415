#include "platform/events/event_manager.hpp"

#include <boost/enable_shared_from_this.hpp>
#include <boost/make_shared.hpp>
#include <boost/signals2/signal.hpp>
#include <boost/weak_ptr.hpp>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/context/context.hpp"
#include "platform/errors/raise.hpp"

namespace velmar::msg_svc::eventmgr {

struct ScopedConnection::Subscription {
    boost::signals2::scoped_connection connection;
};

ScopedConnection::ScopedConnection() = default;
ScopedConnection::ScopedConnection(std::unique_ptr<Subscription> subscription)
    : subscription_(std::move(subscription)) {}
ScopedConnection::ScopedConnection(ScopedConnection&&) noexcept = default;
ScopedConnection& ScopedConnection::operator=(ScopedConnection&&) noexcept = default;
ScopedConnection::~ScopedConnection() = default;

void ScopedConnection::disconnect() { subscription_.reset(); }

namespace {

/// The managers that hear one another's broadcasts.
using Audience = std::vector<boost::weak_ptr<EventMgr>>;

struct ContextAudience {
    std::shared_ptr<Audience> managers = std::make_shared<Audience>();
};

std::string describe(std::exception_ptr const& error) {
    try {
        std::rethrow_exception(error);
    } catch (std::exception const& known) {
        return known.what();
    } catch (...) {
        return "unknown exception";
    }
}

class LocalEventMgr final : public EventMgr, public boost::enable_shared_from_this<LocalEventMgr> {
public:
    explicit LocalEventMgr(std::shared_ptr<Audience> audience) : audience_(std::move(audience)) {}

    void notify(BaseEvent const& event, DeliveryMode mode) override {
        if (mode == DeliveryMode::Broadcast) {
            broadcasts_.push_back(event.clone());
        } else if (auto const signal = signals_.find(event.kind()); signal != signals_.end()) {
            auto const keep_alive = shared_from_this();
            signal->second(event);
        }
    }

    void flush() override {
        auto const keep_alive = shared_from_this();
        while (!broadcasts_.empty()) {
            auto const event = std::move(broadcasts_.front());
            broadcasts_.pop_front();
            // A copy, because a handler may make a manager.
            for (auto const& member : Audience(*audience_)) {
                if (auto const manager = member.lock()) manager->notify(*event);
            }
        }
    }

    void processExceptionFromEventHandler(std::exception_ptr error) override {
        if (exception_handler_) {
            exception_handler_(std::move(error));
        } else {
            gxWarningMsgId({"GANTRO:events", "handlerFailed", {describe(error)}});
        }
    }

    void setExceptionHandler(std::function<void(std::exception_ptr)> handler) override {
        exception_handler_ = std::move(handler);
    }

private:
    ScopedConnection connect(std::string_view kind, Handler handler) override {
        auto subscription = std::make_unique<ScopedConnection::Subscription>();
        subscription->connection = signals_[std::string(kind)].connect(
            [this, handler = std::move(handler)](BaseEvent const& event) {
                try {
                    handler(event);
                } catch (...) {
                    processExceptionFromEventHandler(std::current_exception());
                }
            });
        return ScopedConnection(std::move(subscription));
    }

    std::shared_ptr<Audience> audience_;
    std::map<std::string, boost::signals2::signal<void(BaseEvent const&)>, std::less<>> signals_;
    std::deque<std::unique_ptr<BaseEvent>> broadcasts_;
    std::function<void(std::exception_ptr)> exception_handler_;
};

std::shared_ptr<Audience> current_audience() {
    if (!jvr::Detail<jvr::scope::Gvm>::isRequiredContextActive()) {
        return std::make_shared<Audience>();
    }
    return jvr::ServiceSlot<ContextAudience>::get().managers;
}

}  // namespace
}  // namespace velmar::msg_svc::eventmgr

boost::shared_ptr<velmar::msg_svc::eventmgr::EventMgr> gnutil::eventmgr::createLocalEventMgr() {
    using namespace velmar::msg_svc::eventmgr;
    auto const audience = current_audience();
    std::erase_if(*audience, [](auto const& member) { return member.expired(); });
    auto manager = boost::make_shared<LocalEventMgr>(audience);
    audience->push_back(manager);
    return manager;
}
