// Changes one value of a JSON input at a time, since changed bytes seldom leave it JSON.
#include <algorithm>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <random>
#include <vector>

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t capacity);

namespace {

using Json = nlohmann::json;

constexpr std::size_t kTextGrowth = 300;
/// One change in so many is made to the bytes all the same, and one in so many ignores the shape.
constexpr unsigned kRoughChangeOdds = 10;

void collect(Json& value, std::vector<Json*>& values) {
    values.push_back(&value);
    if (!value.is_structured()) return;
    for (Json& element : value) collect(element, values);
}

/// The fuzzer's own change of the value's text, which may make it a value of another kind.
Json with_changed_text(Json const& value) {
    std::string text = value.is_string() ? value.get<std::string>() : value.dump();
    std::size_t const size = text.size();
    text.resize(size + kTextGrowth);
    text.resize(LLVMFuzzerMutate(reinterpret_cast<std::uint8_t*>(text.data()), size, text.size()));
    return Json::accept(text) ? Json::parse(text) : Json(text);
}

void change(Json& document, std::minstd_rand& random) {
    std::vector<Json*> values;
    collect(document, values);
    Json& value = *values[random() % values.size()];
    Json other = *values[random() % values.size()];
    bool const rough = random() % kRoughChangeOdds == 0;

    if (value.is_structured() && !value.empty()) {
        auto const element = std::next(value.begin(), random() % value.size());
        if (rough) {
            value.erase(element);
        } else if (value.is_array()) {
            value.push_back(Json(*element));
        } else if (other.is_object()) {
            value.update(other);
        }
    } else if (rough || value.type() == other.type()) {
        value = std::move(other);
    } else if (value.is_boolean()) {
        value = !value.get<bool>();
    } else if (value.is_primitive()) {
        value = with_changed_text(value);
    }
}

}  // namespace

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t capacity, unsigned seed) {
    std::minstd_rand random(seed);
    Json document = Json::parse(data, data + size, nullptr, /*allow_exceptions=*/false);
    if (!document.is_discarded() && random() % kRoughChangeOdds != 0) {
        change(document, random);
        std::string const text = document.dump(-1, ' ', false, Json::error_handler_t::replace);
        if (text.size() <= capacity) return std::ranges::copy(text, data).out - data;
    }
    return LLVMFuzzerMutate(data, size, capacity);
}
