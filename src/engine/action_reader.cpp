/*
 * Turns an already parsed JSON value into an action, a list of actions or a whole macro file. The
 * file reader hands its list to the list reader, which reads each element with the action reader.
 * The first failure ends the read and travels up unchanged as a message with its Site, so no
 * partly filled record is returned. Values are checked before the record's shape, which decides
 * which of several faults is reported. The two functions at the end serve callers that need only
 * the message.
 */
#include <limits>

#include "core/json_read.hpp"
#include "engine/action_reading.hpp"

namespace velto::engine {
namespace reading {
namespace {

using core::json_read::invalid_type;
using core::json_read::member;
using core::json_read::optional_unsigned;
using core::json_read::shape_error;
using nlohmann::json;

std::unexpected<ReadError> fail(std::string message, Site site) {
    return std::unexpected(ReadError{std::move(message), site});
}

// A JSON null succeeds with an empty optional, the same result an absent field leaves; only a
// non-null value that is not a string is an error.
std::expected<std::optional<std::string>, std::string> optional_text(const json& v) {
    if (v.is_null()) return std::nullopt;
    if (!v.is_string()) return std::unexpected(invalid_type(v, "a string"));
    return v.get<std::string>();
}

}  // namespace

std::expected<MacroAction, ReadError> action(const json& value, std::optional<std::size_t> index) {
    // Capturing the index stamps the same list position on each failure of this record; it is
    // empty when the action is read on its own.
    auto at = [&](Spot spot, std::size_t field = 0) { return Site{index, spot, field}; };
    if (!value.is_object() && !value.is_array()) return fail(invalid_type(value, "struct MacroAction"), at(Spot::Record));

    MacroAction a;
    if (const json* v = member(value, kActionFields, 0)) {
        if (!v->is_string()) return fail(invalid_type(*v, "a string"), at(Spot::Field, 0));
        a.id = v->get<std::string>();
    }
    if (const json* v = member(value, kActionFields, 1)) {
        if (!v->is_string()) return fail(invalid_type(*v, "a string"), at(Spot::Field, 1));
        a.action_type = v->get<std::string>();
    }
    // Null is refused like any other non-object, so after a successful read the parameters are
    // either the object given or the empty default.
    if (const json* v = member(value, kActionFields, 2)) {
        if (!v->is_object()) return fail(invalid_type(*v, "a map"), at(Spot::Field, 2));
        a.parameters = *v;
    }
    if (const json* v = member(value, kActionFields, 3)) {
        auto count = optional_unsigned<std::uint32_t>(*v, "u32");
        if (!count) return fail(std::move(count.error()), at(Spot::Field, 3));
        a.repeat_count = *count;
    }
    // An absent flag keeps the default of true, while an explicit null fails as not a boolean.
    if (const json* v = member(value, kActionFields, 4)) {
        if (!v->is_boolean()) return fail(invalid_type(*v, "a boolean"), at(Spot::Field, 4));
        a.is_enabled = v->get<bool>();
    }
    // This comes after the value checks, so {"id": 5} is reported for the type of its id and not
    // for the absent action_type.
    if (auto e = shape_error(value, kActionFields, 3, 4, "MacroAction")) return fail(std::move(*e), at(Spot::End));
    return a;
}

std::expected<std::vector<MacroAction>, ReadError> actions(const json& value, Site list_site) {
    if (!value.is_array()) return fail(invalid_type(value, "a sequence"), list_site);
    std::vector<MacroAction> out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A bad third element returns at once with index 2 in its Site, and the two actions
        // already read are discarded with the local vector.
        auto a = action(value[i], i);
        if (!a) return std::unexpected(std::move(a.error()));
        out.push_back(std::move(*a));
    }
    return out;
}

std::expected<MacroFile, ReadError> file(const json& value) {
    auto at = [](Spot spot, std::size_t field = 0) { return Site{std::nullopt, spot, field}; };
    if (!value.is_object() && !value.is_array()) return fail(invalid_type(value, "struct MacroFile"), at(Spot::Record));

    MacroFile f;
    auto required_text = [&](std::size_t field, std::string& out) -> std::optional<ReadError> {
        const json* v = member(value, kFileFields, field);
        // Absence passes here and is left to the check after all the values, so a wrong type in a
        // later field is reported ahead of it.
        if (v == nullptr) return std::nullopt;
        if (!v->is_string()) return ReadError{invalid_type(*v, "a string"), at(Spot::Field, field)};
        out = v->get<std::string>();
        return std::nullopt;
    };
    auto optional_field = [&](std::size_t field, std::optional<std::string>& out) -> std::optional<ReadError> {
        const json* v = member(value, kFileFields, field);
        if (v == nullptr) return std::nullopt;
        auto t = optional_text(*v);
        if (!t) return ReadError{std::move(t.error()), at(Spot::Field, field)};
        out = std::move(*t);
        return std::nullopt;
    };
    // The fields are read in table order, so of several bad values the reported one comes earliest
    // in kFileFields, wherever it stands in the text.
    if (auto e = required_text(0, f.name)) return std::unexpected(std::move(*e));
    if (auto e = optional_field(1, f.description)) return std::unexpected(std::move(*e));
    if (auto e = required_text(2, f.version)) return std::unexpected(std::move(*e));
    if (auto e = optional_field(3, f.created_at)) return std::unexpected(std::move(*e));
    if (auto e = optional_field(4, f.updated_at)) return std::unexpected(std::move(*e));
    if (const json* v = member(value, kFileFields, kFileActionsField)) {
        auto list = actions(*v, at(Spot::Field, kFileActionsField));
        if (!list) return std::unexpected(std::move(list.error()));
        f.actions = std::move(*list);
    }
    // The object form may leave out the three optional texts; the positional form has a
    // slot for every field.
    if (value.is_object()) {
        // The first absent name wins: {"name": "a"} gives "missing field `version`", although
        // actions is missing too.
        for (std::size_t field : {std::size_t{0}, std::size_t{2}, kFileActionsField})
            if (!value.contains(kFileFields[field]))
                return fail("missing field `" + std::string(kFileFields[field]) + "`", at(Spot::End));
    } else if (auto e = shape_error(value, kFileFields, 0, kFileFields.size(), "MacroFile")) {
        return fail(std::move(*e), at(Spot::End));
    }
    return f;
}

}  // namespace reading

std::expected<MacroAction, std::string> read_action(const nlohmann::json& value) {
    auto a = reading::action(value, std::nullopt);
    if (!a) return std::unexpected(std::move(a.error().message));
    return std::move(*a);
}

std::expected<std::vector<MacroAction>, std::string> read_actions(const nlohmann::json& value) {
    // The default Site is only a filler, since the next line keeps the message and drops the
    // place.
    auto list = reading::actions(value, {});
    if (!list) return std::unexpected(std::move(list.error().message));
    return std::move(*list);
}

}  // namespace velto::engine
