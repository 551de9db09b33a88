#pragma once
// A macro keeps JSON texts (each action's parameters, the graph) that are read back with the
// one depth limit of texts from outside, and an export nests them inside its document: an
// action's parameters five levels down in a batch ({"macros":[{"actions":[{"parameters":…),
// the graph three. Holding the stored texts to what is left keeps every export readable by
// an import; a deeper text is refused on the way in, and by an export when an earlier
// release stored one.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json_text.hpp"
#include "macros/models.hpp"

namespace velto::macros::models {

inline constexpr std::size_t kMaxParametersDepth = core::kMaxJsonDepth - 5;
inline constexpr std::size_t kMaxGraphDepth = core::kMaxJsonDepth - 3;

// "Invalid action parameters: JSON text is nested deeper than 507 levels", or nothing.
std::optional<std::string> parameters_depth_error(std::string_view parameters);
// "Invalid macro graph: JSON text is nested deeper than 509 levels", or nothing.
std::optional<std::string> graph_depth_error(std::string_view graph_json);

// The first of those errors for the texts a save would store.
std::optional<std::string> stored_json_error(const Macro& macro);
std::optional<std::string> stored_json_error(const std::vector<MacroAction>& actions);

}  // namespace velto::macros::models
