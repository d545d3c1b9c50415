#include "platform/diagnostics/logger.hpp"

#include <boost/log/attributes/attribute_set.hpp>
#include <boost/log/attributes/constant.hpp>
#include <boost/log/attributes/value_extraction.hpp>
#include <boost/log/core/core.hpp>
#include <boost/log/sinks/basic_sink_backend.hpp>
#include <boost/log/sinks/unlocked_frontend.hpp>
#include <boost/make_shared.hpp>
#include <cstdio>
#include <exception>
#include <map>
#include <mutex>
#include <utility>

#include "platform/immortal_internal.hpp"

namespace velmar::core::log {
namespace {

namespace logging = boost::log;

using Receiver = std::function<void(Record const&)>;

constexpr Level kScopeEntryLevel = 0x20;
constexpr Level kScopeExitLevel = 0x40;

thread_local int trace_depth = 0;

class LevelMasks {
public:
    std::atomic<Level>& of(std::string const& logger_name) {
        std::scoped_lock const lock(mutex_);
        return masks_[logger_name];
    }

private:
    std::mutex mutex_;
    std::map<std::string, std::atomic<Level>> masks_;
};

/// Picks our records from among all that pass through Boost's core.
class Backend : public logging::sinks::basic_sink_backend<logging::sinks::concurrent_feeding> {
public:
    Backend(logging::attribute_name attribute, Receiver receiver)
        : attribute_(attribute), receiver_(std::move(receiver)) {}

    void consume(logging::record_view const& view) {
        if (auto const record = logging::extract<Record>(attribute_, view)) receiver_(*record);
    }

private:
    logging::attribute_name attribute_;
    Receiver receiver_;
};

using SinkPtr = boost::shared_ptr<logging::sinks::sink>;

/// The road to Boost's core. Records pass one at a time, so a receiver needs no lock of its own
/// and is not running once it has been detached.
class Outlet {
public:
    Outlet() { core_->add_sink(standard_error_); }

    void write(Record record) {
        std::scoped_lock const lock(mutex_);
        logging::attribute_set attributes;
        attributes.insert(attribute_, logging::attributes::make_constant(std::move(record)));
        if (auto opened = core_->open_record(attributes)) core_->push_record(std::move(opened));
    }

    SinkPtr attach(Receiver receiver) {
        std::scoped_lock const lock(mutex_);
        SinkPtr sink = make_sink(std::move(receiver));
        core_->add_sink(sink);
        if (attached_++ == 0) core_->remove_sink(standard_error_);
        return sink;
    }

    void detach(SinkPtr sink) {
        std::scoped_lock const lock(mutex_);
        if (--attached_ == 0) core_->add_sink(standard_error_);
        core_->remove_sink(std::exchange(sink, nullptr));
    }

private:
    static void print(Record const& record) {
        std::fprintf(stderr, "[%s] %*s%s\n", record.logger.c_str(), 2 * record.depth, "",
                     record.line.c_str());
    }

    SinkPtr make_sink(Receiver receiver) const {
        return boost::make_shared<logging::sinks::unlocked_sink<Backend>>(
            boost::make_shared<Backend>(attribute_, std::move(receiver)));
    }

    std::recursive_mutex mutex_;
    logging::core_ptr core_ = logging::core::get();  // our share outlives Boost's static one
    logging::attribute_name attribute_ = "DiagnosticRecord";
    SinkPtr standard_error_ = make_sink(print);
    int attached_ = 0;
};

}  // namespace

Logger::basic_diagnostic_logger(std::string name)
    : name_(std::move(name)), mask_(&immortal<LevelMasks>().of(name_)) {}

void Logger::write(Level level, std::string_view line) const {
    immortal<Outlet>().write({name_, level, trace_depth, std::string(line)});
}

void set_level_mask(std::string const& logger_name, Level mask) {
    immortal<LevelMasks>().of(logger_name) = mask;
}

TraceScope::TraceScope(Logger const& logger, char const* text)
    : logger_(logger.enabled(kScopeEntryLevel) ? &logger : nullptr),
      text_(text),
      exceptions_at_entry_(logger_ ? std::uncaught_exceptions() : 0) {
    if (!logger_) return;
    logger_->write(kScopeEntryLevel, text_);
    ++trace_depth;
}

TraceScope::~TraceScope() {
    if (!logger_) return;
    --trace_depth;
    bool const throwing = std::uncaught_exceptions() > exceptions_at_entry_;
    logger_->write(kScopeExitLevel, std::string(text_) + (throwing ? " [throw]" : ""));
}

struct ScopedSink::Attachment {
    SinkPtr sink;
};

ScopedSink::ScopedSink(Receiver receiver) : attachment_(std::make_unique<Attachment>()) {
    attachment_->sink = immortal<Outlet>().attach(std::move(receiver));
}

ScopedSink::~ScopedSink() { immortal<Outlet>().detach(std::move(attachment_->sink)); }

}  // namespace velmar::core::log
