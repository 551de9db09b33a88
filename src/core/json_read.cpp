/*
 * Words the mismatches between JSON values and expected types, and walks a record's fields one at
 * a time. A FieldCursor takes them by name from an object or by position from an array; its first
 * error stays, and next and finish then do nothing more.
 */
#include "core/json_read.hpp"

namespace velto::core::json_read {

std::string describe(const nlohmann::json& v) {
    switch (v.type()) {
        case nlohmann::json::value_t::null: return "null";
        case nlohmann::json::value_t::boolean: return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
        case nlohmann::json::value_t::number_integer:
        case nlohmann::json::value_t::number_unsigned: return "integer `" + v.dump() + "`";
        case nlohmann::json::value_t::number_float: return "floating point `" + v.dump() + "`";
        case nlohmann::json::value_t::string:
            // Without replace, dump throws on a string that is not valid UTF-8.
            return "string " + v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        case nlohmann::json::value_t::array: return "sequence";
        case nlohmann::json::value_t::object: return "map";
        case nlohmann::json::value_t::binary: return "byte array";
        case nlohmann::json::value_t::discarded: break;
    }
    return "unknown value";
}

std::string invalid_type(const nlohmann::json& v, std::string_view expected) {
    return "invalid type: " + describe(v) + ", expected " + std::string(expected);
}

std::string invalid_value(const nlohmann::json& v, std::string_view expected) {
    return "invalid value: " + describe(v) + ", expected " + std::string(expected);
}

// Keeps a reference to the value, which must outlive the cursor.
FieldCursor::FieldCursor(const nlohmann::json& value, std::string_view record, std::size_t field_count)
    : value_(value), record_(record), field_count_(field_count) {
    if (!value_.is_object() && !value_.is_array()) error_ = invalid_type(value_, "struct " + record_);
}

// Null means either a failure or an absent key, so callers ask failed() first. For an array, the
// calls must follow the order of the slots.
const nlohmann::json* FieldCursor::next(std::string_view key) {
    if (failed()) return nullptr;
    if (value_.is_object()) {
        auto it = value_.find(key);
        return it == value_.end() ? nullptr : &*it;
    }
    // Positional form: every field, optional ones included, has its slot.
    if (index_ >= value_.size()) {
        // With three fields and two values, the third call finds index_ at 2 and fails here.
        error_ = "invalid length " + std::to_string(value_.size()) + ", expected struct " + record_ + " with " +
                 std::to_string(field_count_) + " elements";
        return nullptr;
    }
    return &value_[index_++];
}

void FieldCursor::finish() {
    if (failed() || !value_.is_array()) return;
    // Too few values were already reported by next, so only a surplus is left to find.
    if (value_.size() > field_count_)
        error_ = "invalid length " + std::to_string(value_.size()) + ", expected fewer elements in array";
}

}  // namespace velto::core::json_read
