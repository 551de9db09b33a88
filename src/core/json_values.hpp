#pragma once
// Small conversions into JSON values, shared by the writers of the stored records.

#include <nlohmann/json.hpp>
#include <optional>
#include <utility>

namespace velto::core {

// The value, or null when there is none; `Json` is the record's JSON type (ordered where
// member order is part of the answer).
template <class Json = nlohmann::ordered_json, class T>
Json or_null(const std::optional<T>& value) {
    return value ? Json(*value) : Json(nullptr);
}

// The same, moving the value out of an optional that is not needed after.
template <class Json = nlohmann::ordered_json, class T>
Json or_null(std::optional<T>&& value) {
    return value ? Json(std::move(*value)) : Json(nullptr);
}

}  // namespace velto::core
