#pragma once
// Reading JSON values into the program's types, for command arguments and records alike,
// with one wording of every mismatch:
//   "invalid type: integer `3`, expected a string"     a value of the wrong JSON kind
//   "invalid value: integer `-1`, expected u64"        a number out of range or negative
//   "missing field `id`"                               a required field of a record is absent
//   "invalid length 2, expected struct Macro with 17 elements"
// No value is converted between JSON kinds (a string of digits is not a number, 1 is not
// true); a fraction is not an integer.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace velto::core::json_read {

template <class T>
using Read = std::expected<T, std::string>;

// "integer `1`", "string \"abc\"", "null", "map", "sequence", "floating point `1.5`", "boolean `true`".
std::string describe(const nlohmann::json& v);
std::string invalid_type(const nlohmann::json& v, std::string_view expected);
std::string invalid_value(const nlohmann::json& v, std::string_view expected);

// Reader<T>::read(value) for every type a command argument or a record field can have.
template <class T>
struct Reader;

template <>
struct Reader<std::string> {
    static Read<std::string> read(const nlohmann::json& v) {
        if (!v.is_string()) return std::unexpected(invalid_type(v, "a string"));
        return v.get<std::string>();
    }
};

template <>
struct Reader<bool> {
    static Read<bool> read(const nlohmann::json& v) {
        if (!v.is_boolean()) return std::unexpected(invalid_type(v, "a boolean"));
        return v.get<bool>();
    }
};

namespace detail {
template <class I>
constexpr std::string_view integer_name() {
    if constexpr (std::is_same_v<I, std::int32_t>) return "i32";
    else if constexpr (std::is_same_v<I, std::int64_t>) return "i64";
    else if constexpr (std::is_same_v<I, std::uint32_t>) return "u32";
    else if constexpr (std::is_same_v<I, std::uint64_t>) return "u64";
    else static_assert(sizeof(I) == 0, "no reader for this integer type");
}
}  // namespace detail

template <class I>
requires(std::is_integral_v<I> && !std::is_same_v<I, bool>) struct Reader<I> {
    static Read<I> read(const nlohmann::json& v) {
        constexpr std::string_view name = detail::integer_name<I>();
        if (v.is_number_unsigned()) {
            if (v.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<I>::max()))
                return std::unexpected(invalid_value(v, name));
            return static_cast<I>(v.get<std::uint64_t>());
        }
        if (v.is_number_integer()) {
            const auto s = v.get<std::int64_t>();
            if constexpr (std::is_unsigned_v<I>) {
                if (s < 0 || static_cast<std::uint64_t>(s) > std::numeric_limits<I>::max())
                    return std::unexpected(invalid_value(v, name));
            } else {
                if (s < std::numeric_limits<I>::min() || s > std::numeric_limits<I>::max())
                    return std::unexpected(invalid_value(v, name));
            }
            return static_cast<I>(s);
        }
        return std::unexpected(invalid_type(v, name));
    }
};

template <>
struct Reader<double> {
    static Read<double> read(const nlohmann::json& v) {
        if (!v.is_number()) return std::unexpected(invalid_type(v, "f64"));
        return v.get<double>();
    }
};

template <class T>
struct Reader<std::vector<T>> {
    static Read<std::vector<T>> read(const nlohmann::json& v) {
        if (!v.is_array()) return std::unexpected(invalid_type(v, "a sequence"));
        std::vector<T> out;
        out.reserve(v.size());
        for (const auto& element : v) {
            auto r = Reader<T>::read(element);
            if (!r) return std::unexpected(std::move(r.error()));
            out.push_back(std::move(*r));
        }
        return out;
    }
};

template <class T>
Read<T> read(const nlohmann::json& v) {
    return Reader<T>::read(v);
}

// null, or a JSON integer (no fraction, no exponent) within U's range; `name` is the type's
// name in the error ("u32").
template <class U>
Read<std::optional<U>> optional_unsigned(const nlohmann::json& v, std::string_view name) {
    if (v.is_null()) return std::nullopt;
    if (!v.is_number_integer()) return std::unexpected(invalid_type(v, name));
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u <= std::numeric_limits<U>::max()) return static_cast<U>(u);
        return std::unexpected("invalid value: integer `" + std::to_string(u) + "`, expected " + std::string(name));
    }
    const auto i = v.get<std::int64_t>();
    if (i >= 0 && static_cast<std::uint64_t>(i) <= std::numeric_limits<U>::max()) return static_cast<U>(i);
    return std::unexpected("invalid value: integer `" + std::to_string(i) + "`, expected " + std::string(name));
}

// For the readers that place their failures themselves (the macro file, the graph): a
// record's field `index`, given by name in an object or by position in an array; null when
// it is not given.
template <std::size_t N>
const nlohmann::json* member(const nlohmann::json& record, const std::array<std::string_view, N>& fields,
                             std::size_t index) {
    if (record.is_object()) {
        auto it = record.find(fields[index]);
        return it == record.end() ? nullptr : &*it;
    }
    return index < record.size() ? &record[index] : nullptr;
}

// The checks made once every given field of such a record has been read: a missing required
// field (the first `required_in_object` by name; in the positional form, fewer values than
// `required_in_array`), then too many values.
template <std::size_t N>
std::optional<std::string> shape_error(const nlohmann::json& record, const std::array<std::string_view, N>& fields,
                                       std::size_t required_in_object, std::size_t required_in_array,
                                       std::string_view name) {
    if (record.is_object()) {
        for (std::size_t i = 0; i < required_in_object; ++i)
            if (!record.contains(fields[i])) return "missing field `" + std::string(fields[i]) + "`";
        return std::nullopt;
    }
    if (record.size() < required_in_array)
        return "invalid length " + std::to_string(record.size()) + ", expected struct " + std::string(name) + " with " +
               std::to_string(N) + " elements";
    if (record.size() > N) return "invalid length " + std::to_string(record.size()) + ", expected fewer elements in array";
    return std::nullopt;
}

// Walks the fields of one record in declaration order. A record comes as an object (keys
// exactly as written, unknown keys ignored) or positionally as an array holding one value
// per field. Null and a missing optional field alike mean absent. The first failure is
// kept; later reads do nothing once one has failed.
class FieldCursor {
public:
    // `record` is the record's name as the messages give it ("Macro"); `field_count` is the
    // number of values its positional form may hold.
    FieldCursor(const nlohmann::json& value, std::string_view record, std::size_t field_count);

    template <class T>
    using FieldReader = Read<T> (*)(const nlohmann::json&);

    template <class T>
    void required(std::string_view key, T& out, FieldReader<T> reader = &read<T>) {
        const nlohmann::json* v = next(key);
        if (failed()) return;
        if (v == nullptr) {
            error_ = "missing field `" + std::string(key) + "`";
            return;
        }
        take(reader(*v), out);
    }

    template <class T>
    void optional(std::string_view key, std::optional<T>& out, FieldReader<T> reader = &read<T>) {
        const nlohmann::json* v = next(key);
        if (failed()) return;
        if (v == nullptr || v->is_null()) {
            out.reset();
            return;
        }
        T value{};
        take(reader(*v), value);
        if (!failed()) out = std::move(value);
    }

    // Reports a positional form holding more values than the record has fields.
    void finish();

    bool failed() const { return error_.has_value(); }
    const std::string& error() const { return *error_; }

private:
    const nlohmann::json* next(std::string_view key);
    template <class T>
    void take(Read<T>&& r, T& out) {
        if (!r) error_ = std::move(r.error());
        else out = std::move(*r);
    }

    const nlohmann::json& value_;
    std::string record_;
    std::size_t field_count_;
    std::size_t index_ = 0;
    std::optional<std::string> error_;
};

}  // namespace velto::core::json_read
