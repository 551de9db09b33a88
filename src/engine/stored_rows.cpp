/*
 * Converts stored macro rows into the actions a run executes. Disabled rows are dropped, hyphens
 * in types become underscores, and a bad repeat count becomes a refusal carried by the action.
 */
#include <algorithm>
#include <limits>

#include "core/json_text.hpp"
#include "engine/action.hpp"
#include "macros/models.hpp"

namespace velto::engine {

std::vector<MacroAction> actions_from_rows(const std::vector<macros::models::MacroAction>& rows) {
    std::vector<MacroAction> out;
    out.reserve(rows.size());
    for (const auto& row : rows) {
        if (!row.is_enabled) continue;
        MacroAction a;
        a.id = row.id;
        a.action_type = row.action_type;
        std::replace(a.action_type.begin(), a.action_type.end(), '-', '_');
        // Text that does not parse, or parses to something other than an object, leaves the
        // action's initial parameters in place.
        if (auto parsed = core::parse_json_text(row.parameters); parsed && parsed->is_object())
            a.parameters = std::move(*parsed);
        if (row.repeat_count) {
            const std::int64_t count = *row.repeat_count;
            // Checked before narrowing: the cast would turn -1 into 4294967295 repetitions and
            // 4294967296 into none.
            if (count >= 0 && count <= static_cast<std::int64_t>(std::numeric_limits<std::uint32_t>::max())) {
                a.repeat_count = static_cast<std::uint32_t>(count);
            } else {
                a.refusal = core::AppError::invalid_parameter("repeat_count", std::to_string(count),
                                                              "Repeat count must be between 0 and 4294967295");
            }
        }
        out.push_back(std::move(a));
    }
    return out;
}

}  // namespace velto::engine
