#pragma once
// Lenient reading of an action's parameters. The map holds whatever the editor, a stored
// row or a macro file put there, so a value of the wrong kind counts as missing and the
// caller's default applies; only the required look-ups fail.

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"

namespace velto::engine {

// Look-ups under two key forms (adapters pass the camelCase form, then the snake_case
// one; a key with one form is passed twice). A present primary key alone decides, even
// when its value is of the wrong kind; the alternative is read only when it is absent.
// Integers are never taken from text, floating-point numbers (5.0 included), booleans or
// null. An integer outside the result's range keeps its low 32 bits, as a cast does.
std::optional<std::int32_t> get_i32_param(const nlohmann::json& params, std::string_view key, std::string_view alternative);
std::optional<std::uint32_t> get_u32_param(const nlohmann::json& params, std::string_view key, std::string_view alternative);
std::optional<std::string> get_string_param(const nlohmann::json& params, std::string_view key,
                                            std::string_view alternative);

// The value under exactly this key, of whatever kind (null included), or System InputInit
// "Missing required parameter: {key}".
std::expected<nlohmann::json, core::AppError> get_required_param(const nlohmann::json& params, std::string_view key);
// The same, read as text: a value that is not a string gives the empty text.
std::expected<std::string, core::AppError> get_required_string_param(const nlohmann::json& params, std::string_view key);

// The editor's random-offset section: "enableRandomOffset" (else "enable_random_offset"),
// on only for the boolean true, and the four bounds (0 when missing), read into any record
// with the five fields.
template <class Record>
void read_random_offset_params(const nlohmann::json& params, Record& record) {
    auto flag = params.find("enableRandomOffset");
    if (flag == params.end()) flag = params.find("enable_random_offset");
    record.enable_random_offset = flag != params.end() && flag->is_boolean() && flag->template get<bool>();
    record.random_offset_min_x = get_i32_param(params, "randomOffsetMinX", "random_offset_min_x").value_or(0);
    record.random_offset_max_x = get_i32_param(params, "randomOffsetMaxX", "random_offset_max_x").value_or(0);
    record.random_offset_min_y = get_i32_param(params, "randomOffsetMinY", "random_offset_min_y").value_or(0);
    record.random_offset_max_y = get_i32_param(params, "randomOffsetMaxY", "random_offset_max_y").value_or(0);
}

// The names of the map's keys, each in double quotes, separated by ", " inside square
// brackets ("[]" for an empty map or a value that is not an object): the list the texts of
// an action that still needs setting up end with.
std::string parameter_key_list(const nlohmann::json& params);

// The string elements of an array, in order; other elements are skipped. What a missing
// key or a value that is not an array means is each caller's to say.
std::vector<std::string> get_string_list_param(const nlohmann::json& array);

}  // namespace velto::engine
