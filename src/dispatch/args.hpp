#pragma once
// The argument reader of one command: the reading rules of the command table in one place.
//  - keys are read in table order and the first failure wins;
//  - keys the table does not list are ignored;
//  - arguments that are not an object count as an empty object;
//  - an optional key may be absent or null;
//  - failures read "invalid args `{key}` for command `{cmd}`: {detail}", the detail being the
//    JSON value reader's own description of the mismatch (core/json_read.hpp).

#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "core/json_read.hpp"

namespace velto::dispatch {

// A record argument whose owner has no reader yet: what such a record can be at the JSON
// level, an object or an array.
struct RawRecord {
    nlohmann::json value;
};

}  // namespace velto::dispatch

namespace velto::core::json_read {
template <>
struct Reader<dispatch::RawRecord> {
    static Read<dispatch::RawRecord> read(const nlohmann::json& v) {
        if (!v.is_object() && !v.is_array()) return std::unexpected(invalid_type(v, "a map"));
        return dispatch::RawRecord{v};
    }
};
}  // namespace velto::core::json_read

namespace velto::dispatch {

class Args {
public:
    Args(const nlohmann::json& args, std::string_view command) : args_(args), command_(command) {}

    // A required key, read as T (any type with a core::json_read::Reader).
    template <class T>
    std::expected<T, std::string> get(std::string_view key) const {
        const nlohmann::json* v = lookup(key);
        if (v == nullptr) return std::unexpected(missing(key));
        auto r = core::json_read::read<T>(*v);
        if (!r) return std::unexpected(fail(key, r.error()));
        return std::move(*r);
    }

    // An optional key: absent or null gives no value.
    template <class T>
    std::expected<std::optional<T>, std::string> opt(std::string_view key) const {
        const nlohmann::json* v = lookup(key);
        if (v == nullptr || v->is_null()) return std::optional<T>{};
        auto r = core::json_read::read<T>(*v);
        if (!r) return std::unexpected(fail(key, r.error()));
        return std::optional<T>(std::move(*r));
    }

    std::string_view command() const { return command_; }
    const nlohmann::json& json() const { return args_; }

private:
    const nlohmann::json* lookup(std::string_view key) const {
        if (!args_.is_object()) return nullptr;
        auto it = args_.find(key);
        return it == args_.end() ? nullptr : &*it;
    }
    std::string missing(std::string_view key) const {
        return fail(key, "command " + std::string(command_) + " missing required key " + std::string(key));
    }
    std::string fail(std::string_view key, const std::string& detail) const {
        return "invalid args `" + std::string(key) + "` for command `" + std::string(command_) + "`: " + detail;
    }

    const nlohmann::json& args_;
    std::string_view command_;
};

// Reads an argument or returns its error text as the reply: VELTO_ARG(x, a.get<std::int32_t>("x"));
#define VELTO_ARG(var, expr)                                                               \
    auto var##_read_ = (expr);                                                             \
    if (!var##_read_) return std::unexpected(nlohmann::ordered_json(var##_read_.error())); \
    auto var = std::move(*var##_read_)

}  // namespace velto::dispatch
