#include "platform/usage/usage_data.hpp"

#include "platform/context/context.hpp"

namespace ruvo {
namespace {

struct UsageService {
    Sink sink;
};
using UsageSlot = velmar::jvr::ServiceSlot<UsageService>;

}  // namespace

RuvoResponse logRuvoData(RuvoRequest const& request, RuvoData const& data, RuvoOption const&) {
    UsageService const* service = UsageSlot::find();
    if (!service || !service->sink) return {.delivered = false};
    service->sink(request, data);
    return {.delivered = true};
}

void logFunctionUsage(std::string const& function_name) {
    RuvoRequest request;
    request.setEventKey("FUNCTION_USAGE");
    RuvoData data;
    data.setKeyValue("name", function_name);
    logRuvoData(request, data, RuvoOption());
}

void setSink(Sink sink) { UsageSlot::get().sink = std::move(sink); }

}  // namespace ruvo
