#pragma once
// Strict reading of the stored records from the page's JSON: keys exactly as written, no
// conversion between JSON kinds, null or a missing optional key alike mean absent. A record
// may come as an object or, positionally, as an array holding one value per field.
// Failure texts describe the value found and the kind expected, in the JSON reader's usual
// wording ("invalid type: integer `1`, expected a boolean", "missing field `id`").

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace velto::macro_models::reading {

// "integer `1`", "string \"abc\"", "null", "map", "sequence", "floating point `1.5`", "boolean `true`".
std::string describe(const nlohmann::json& v);
std::string invalid_type(const nlohmann::json& v, std::string_view expected);

std::expected<std::string, std::string> text(const nlohmann::json& v);
std::expected<bool, std::string> boolean(const nlohmann::json& v);
std::expected<std::int64_t, std::string> int64(const nlohmann::json& v);
std::expected<double, std::string> float64(const nlohmann::json& v);

// Walks the fields of one record in declaration order, over either form of the record.
// The first failure is kept; later reads do nothing once one has failed.
class FieldCursor {
public:
    // `record` is the record's name as the messages give it ("Macro"); `field_count` is the
    // number of values its positional form must hold.
    FieldCursor(const nlohmann::json& value, std::string_view record, std::size_t field_count);

    template <class T>
    using Reader = std::expected<T, std::string> (*)(const nlohmann::json&);

    template <class T>
    void required(std::string_view key, Reader<T> read, T& out) {
        const nlohmann::json* v = next(key);
        if (failed()) return;
        if (v == nullptr) {
            error_ = "missing field `" + std::string(key) + "`";
            return;
        }
        auto r = read(*v);
        if (!r) error_ = std::move(r.error());
        else out = std::move(*r);
    }

    template <class T>
    void optional(std::string_view key, Reader<T> read, std::optional<T>& out) {
        const nlohmann::json* v = next(key);
        if (failed()) return;
        if (v == nullptr || v->is_null()) {
            out.reset();
            return;
        }
        auto r = read(*v);
        if (!r) error_ = std::move(r.error());
        else out = std::move(*r);
    }

    // Reports a positional form holding more values than the record has fields.
    void finish();

    bool failed() const { return error_.has_value(); }
    const std::string& error() const { return *error_; }

private:
    const nlohmann::json* next(std::string_view key);

    const nlohmann::json& value_;
    std::string record_;
    std::size_t field_count_;
    std::size_t index_ = 0;
    std::optional<std::string> error_;
};

}  // namespace velto::macro_models::reading
