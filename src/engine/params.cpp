/*
 * Reads typed values out of an action's JSON parameters. The optional look-ups share one path:
 * deciding_value picks the single value that counts under the two key forms, then its kind is
 * checked, so a wrong kind ends as an empty optional and not as an error. The required look-ups
 * take one key and fail only when nothing is stored under it.
 */
#include "engine/params.hpp"

#include <limits>

namespace velto::engine {
namespace {

using nlohmann::json;

// The value deciding a two-form look-up, or null when neither key is present.
const json* deciding_value(const json& params, std::string_view key, std::string_view alternative) {
    if (!params.is_object() || params.empty()) return nullptr;
    // The pointer leads into params itself, so it holds only while the map lives unchanged. A null
    // stored under the first key still ends the search.
    if (auto it = params.find(key); it != params.end()) return &*it;
    if (auto it = params.find(alternative); it != params.end()) return &*it;
    return nullptr;
}

// A JSON integer as its 64-bit pattern: non-negative ones up to 2^64 − 1, negative ones
// down to −2^63. `signed_range` limits non-negative ones to 2^63 − 1, as a signed reader does.
std::optional<std::uint64_t> integer_bits(const json* v, bool signed_range) {
    if (v == nullptr || !v->is_number_integer()) return std::nullopt;
    if (v->is_number_unsigned()) {
        const auto u = v->get<std::uint64_t>();
        if (signed_range && u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return u;
    }
    const auto i = v->get<std::int64_t>();
    // A non-negative number can also be held as signed, when it was built from a C++ int and not
    // parsed, so the sign is tested on the value.
    if (!signed_range && i < 0) return std::nullopt;
    return static_cast<std::uint64_t>(i);
}

}  // namespace

std::optional<std::int32_t> get_i32_param(const json& params, std::string_view key, std::string_view alternative) {
    auto bits = integer_bits(deciding_value(params, key, alternative), true);
    if (!bits) return std::nullopt;
    // 4294967295 comes out as -1 and 4294967301 as 5, while 2^63 was already turned away by the
    // signed range.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(*bits));
}

std::optional<std::uint32_t> get_u32_param(const json& params, std::string_view key, std::string_view alternative) {
    auto bits = integer_bits(deciding_value(params, key, alternative), false);
    if (!bits) return std::nullopt;
    return static_cast<std::uint32_t>(*bits);
}

std::optional<std::string> get_string_param(const json& params, std::string_view key, std::string_view alternative) {
    const json* v = deciding_value(params, key, alternative);
    if (v == nullptr || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
}

std::expected<json, core::AppError> get_required_param(const json& params, std::string_view key) {
    if (params.is_object()) {
        if (auto it = params.find(key); it != params.end()) return *it;
    }
    return std::unexpected(core::AppError::input_init("Missing required parameter: " + std::string(key)));
}

std::expected<std::string, core::AppError> get_required_string_param(const json& params, std::string_view key) {
    auto v = get_required_param(params, key);
    if (!v) return std::unexpected(std::move(v.error()));
    // A null or a number under the key counts as present and gives the empty text, so a caller
    // cannot tell it from a stored "".
    return v->is_string() ? v->get<std::string>() : std::string();
}

std::vector<std::string> get_string_list_param(const json& array) {
    std::vector<std::string> out;
    if (!array.is_array()) return out;
    for (const auto& e : array)
        if (e.is_string()) out.push_back(e.get<std::string>());
    return out;
}

std::string parameter_key_list(const nlohmann::json& params) {
    std::string out = "[";
    if (params.is_object()) {
        bool first = true;
        // The default json object keeps its keys sorted: {"b": 1, "a": 2} gives ["a", "b"].
        for (const auto& item : params.items()) {
            if (!first) out += ", ";
            first = false;
            out += '"' + item.key() + '"';
        }
    }
    return out + "]";
}

}  // namespace velto::engine
