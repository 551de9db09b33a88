// Reading a macro file's text. The JSON reader notes, for the file's record and each of its
// actions, where the record and each known field's value were found; a failure of the value
// rules is then reported at its place.

#include <array>

#include "core/json_places.hpp"
#include "core/json_text.hpp"
#include "engine/action_reading.hpp"

namespace velto::engine {
namespace {

using reading::Site;

constexpr std::array<core::json_places::ListField, 1> kFileLists = {{{reading::kFileActionsField, 1}}};
// The file's own record, then its actions.
constexpr std::array<core::json_places::RecordKind, 2> kRecordKinds = {{
    {reading::kFileFields, kFileLists},
    {reading::kActionFields},
}};

}  // namespace

std::expected<MacroFile, std::string> read_macro_file(std::string_view text) {
    // The JSON reader would skip a byte-order mark; a macro file must not begin with one.
    if (text.starts_with("\xEF\xBB\xBF")) return std::unexpected(std::string("expected value at line 1, column 1"));
    if (auto deep = core::json_depth_error(text)) return std::unexpected(std::move(*deep));

    auto placed = core::json_places::parse_with_places(text, kRecordKinds, ", ", "the macro file could not be read");
    if (!placed) return std::unexpected(std::move(placed.error()));

    auto file = reading::file(placed->value);
    if (!file) {
        const Site& site = file.error().site;
        const std::size_t at = site.action ? placed->places.of(1, *site.action, site.spot, site.field)
                                           : placed->places.of(0, 0, site.spot, site.field);
        return std::unexpected(file.error().message + " at " + core::json_places::line_and_column(text, at));
    }
    return std::move(*file);
}

}  // namespace velto::engine
