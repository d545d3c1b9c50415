// Usage data. Records go to the active context's sink and nowhere else; without one they are
// dropped.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>

#include "platform/export.hpp"

namespace ruvo {

struct RuvoRequest {
    void setEventKey(std::string key) { event_key = std::move(key); }
    void setProduct(std::string name) { product = std::move(name); }
    void setAppComponent(std::string name) { app_component = std::move(name); }

    std::string event_key;
    std::string product;
    std::string app_component;
};

struct RuvoData {
    void setKeyValue(std::string const& key, std::string value) { values[key] = std::move(value); }

    std::map<std::string, std::string> values;
};

struct RuvoOption {};

struct RuvoResponse {
    std::string getStatusString() const { return delivered ? "delivered" : "dropped"; }

    bool delivered = false;
};

BVG_EXPORT RuvoResponse logRuvoData(RuvoRequest const& request, RuvoData const& data,
                                    RuvoOption const& option);
/// A record with the event key "FUNCTION_USAGE" and the function under "name".
BVG_EXPORT void logFunctionUsage(std::string const& function_name);

using Sink = std::function<void(RuvoRequest const&, RuvoData const&)>;
BVG_EXPORT void setSink(Sink sink);

}  // namespace ruvo
