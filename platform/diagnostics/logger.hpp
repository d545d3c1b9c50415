// Named diagnostic loggers. A level is one bit; all loggers of one name share a mask of enabled
// levels, which is 0 until it is set. Any thread may use them.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/export.hpp"

namespace velmar::core::log {

using Level = std::uint32_t;

template <class Char>
class basic_diagnostic_logger;

template <>
class BVG_EXPORT basic_diagnostic_logger<char> {
public:
    explicit basic_diagnostic_logger(std::string name);

    /// Whether any of the bits of `levels` is enabled. Ask before building a line.
    bool enabled(Level levels) const { return mask_->load(std::memory_order_relaxed) & levels; }
    /// Writes one record, whatever the mask says.
    void write(Level level, std::string_view line) const;

private:
    std::string name_;
    std::atomic<Level> const* mask_;
};

using Logger = basic_diagnostic_logger<char>;

BVG_EXPORT void set_level_mask(std::string const& logger_name, Level mask);

/// When level 0x20 is enabled, writes `text` on entry (level 0x20) and on exit (level 0x40), with
/// " [throw]" added when an exception is leaving, and raises the thread's depth in between.
class BVG_EXPORT TraceScope {
public:
    TraceScope(Logger const& logger, char const* text);
    ~TraceScope();
    TraceScope(TraceScope const&) = delete;
    TraceScope& operator=(TraceScope const&) = delete;

private:
    Logger const* logger_;  // null when the level is off
    char const* text_;
    int exceptions_at_entry_;
};

struct Record {
    std::string logger;
    Level level;
    int depth;
    std::string line;
};

/// Receives every record while it lives. Without any sink, records go to standard error.
class BVG_EXPORT ScopedSink {
public:
    explicit ScopedSink(std::function<void(Record const&)> receiver);
    ~ScopedSink();

private:
    struct Attachment;
    std::unique_ptr<Attachment> attachment_;
};

}  // namespace velmar::core::log
