#pragma once
// Argument readers: one place for the reading rules of the command table.
//  - keys are read in table order and the first failure wins (the body checks each in turn);
//  - keys the table does not list are ignored;
//  - arguments that are not an object count as an empty object;
//  - an optional key may be absent or null;
//  - failures read "invalid args `{key}` for command `{cmd}`: {detail}".

#include <cstdint>
#include <expected>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dispatch/registry.hpp"

namespace velto::dispatch {

// Reads one JSON value as T; the error is the reader's own description of the mismatch.
template <class T>
struct ValueReader;

template <>
struct ValueReader<std::string> {
    static std::expected<std::string, std::string> read(const nlohmann::json& v) {
        if (!v.is_string()) return std::unexpected("invalid type: " + std::string(v.type_name()) + ", expected a string");
        return v.get<std::string>();
    }
};

template <>
struct ValueReader<bool> {
    static std::expected<bool, std::string> read(const nlohmann::json& v) {
        if (!v.is_boolean()) return std::unexpected("invalid type: " + std::string(v.type_name()) + ", expected a boolean");
        return v.get<bool>();
    }
};

namespace detail {
template <class I>
std::expected<I, std::string> read_integer(const nlohmann::json& v, const char* expected_name) {
    if (v.is_number_unsigned()) {
        auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<I>::max()))
            return std::unexpected("invalid value: integer `" + std::to_string(u) + "`, expected " + expected_name);
        return static_cast<I>(u);
    }
    if (v.is_number_integer()) {
        auto s = v.get<std::int64_t>();
        if constexpr (std::is_unsigned_v<I>) {
            if (s < 0) return std::unexpected("invalid value: integer `" + std::to_string(s) + "`, expected " + expected_name);
        } else {
            if (s < static_cast<std::int64_t>(std::numeric_limits<I>::min()) ||
                s > static_cast<std::int64_t>(std::numeric_limits<I>::max()))
                return std::unexpected("invalid value: integer `" + std::to_string(s) + "`, expected " + expected_name);
        }
        return static_cast<I>(s);
    }
    if (v.is_number_float())
        return std::unexpected("invalid type: floating point `" + v.dump() + "`, expected " + expected_name);
    return std::unexpected("invalid type: " + std::string(v.type_name()) + ", expected " + expected_name);
}
}  // namespace detail

template <>
struct ValueReader<std::int32_t> {
    static std::expected<std::int32_t, std::string> read(const nlohmann::json& v) {
        return detail::read_integer<std::int32_t>(v, "i32");
    }
};
template <>
struct ValueReader<std::int64_t> {
    static std::expected<std::int64_t, std::string> read(const nlohmann::json& v) {
        return detail::read_integer<std::int64_t>(v, "i64");
    }
};
template <>
struct ValueReader<std::uint64_t> {
    static std::expected<std::uint64_t, std::string> read(const nlohmann::json& v) {
        return detail::read_integer<std::uint64_t>(v, "u64");
    }
};

template <class T>
struct ValueReader<std::vector<T>> {
    static std::expected<std::vector<T>, std::string> read(const nlohmann::json& v) {
        if (!v.is_array()) return std::unexpected("invalid type: " + std::string(v.type_name()) + ", expected a sequence");
        std::vector<T> out;
        out.reserve(v.size());
        for (const auto& e : v) {
            auto r = ValueReader<T>::read(e);
            if (!r) return std::unexpected(r.error());
            out.push_back(std::move(*r));
        }
        return out;
    }
};

// A record read by its owner's reader. Until a record has a reader of its own, RawRecord
// accepts what such a record can be at the JSON level: an object or an array.
struct RawRecord {
    nlohmann::json value;
};
template <>
struct ValueReader<RawRecord> {
    static std::expected<RawRecord, std::string> read(const nlohmann::json& v) {
        if (!v.is_object() && !v.is_array())
            return std::unexpected("invalid type: " + std::string(v.type_name()) + ", expected a map");
        return RawRecord{v};
    }
};

class Args {
public:
    Args(const nlohmann::json& args, std::string_view command) : args_(args), command_(command) {}

    // Required key.
    template <class T>
    std::expected<T, std::string> get(std::string_view key) const {
        const nlohmann::json* v = lookup(key);
        if (v == nullptr) return std::unexpected(fail(key, "command " + std::string(command_) + " missing required key " + std::string(key)));
        auto r = ValueReader<T>::read(*v);
        if (!r) return std::unexpected(fail(key, r.error()));
        return std::move(*r);
    }

    // Optional key: absent or null gives no value.
    template <class T>
    std::expected<std::optional<T>, std::string> opt(std::string_view key) const {
        const nlohmann::json* v = lookup(key);
        if (v == nullptr || v->is_null()) return std::optional<T>{};
        auto r = ValueReader<T>::read(*v);
        if (!r) return std::unexpected(fail(key, r.error()));
        return std::optional<T>(std::move(*r));
    }

    // Required record with its owner's reader (error: the reader's description).
    template <class T>
    std::expected<T, std::string> record(std::string_view key,
                                         const std::function<std::expected<T, std::string>(const nlohmann::json&)>& reader) const {
        const nlohmann::json* v = lookup(key);
        if (v == nullptr) return std::unexpected(fail(key, "command " + std::string(command_) + " missing required key " + std::string(key)));
        auto r = reader(*v);
        if (!r) return std::unexpected(fail(key, r.error()));
        return std::move(*r);
    }

    std::string_view command() const { return command_; }

private:
    const nlohmann::json* lookup(std::string_view key) const {
        if (!args_.is_object()) return nullptr;
        auto it = args_.find(key);
        return it == args_.end() ? nullptr : &*it;
    }
    std::string fail(std::string_view key, const std::string& detail) const {
        return "invalid args `" + std::string(key) + "` for command `" + std::string(command_) + "`: " + detail;
    }

    const nlohmann::json& args_;
    std::string_view command_;
};

// Reads an argument or returns its error text as the reply: VELTO_ARG(x, a.get<std::int32_t>("x"));
#define VELTO_ARG(var, expr)                                                              \
    auto var##_read_ = (expr);                                                            \
    if (!var##_read_) return std::unexpected(nlohmann::ordered_json(var##_read_.error())); \
    auto var = std::move(*var##_read_)

}  // namespace velto::dispatch
