#pragma once
// Reading stored JSON text while noting where its records and their known fields stand, so
// that a failure of a reader's value rules, found later on the parsed value, can still be
// named by line and column. A known key given twice in one record is refused while reading:
// the parsed value could no longer tell.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velto::core::json_places {

// A record as a whole, one field's value, or the record's end (where a missing field is told).
enum class Spot : std::uint8_t { Record, Field, End };

inline constexpr std::size_t kMaxFields = 8;

// The value of field `field` is a list of records of kind `item_kind`.
struct ListField {
    std::size_t field = 0;
    std::size_t item_kind = 0;
};

// One kind of record: its known fields (at most kMaxFields; a record given as an array has
// them by position) and which of those hold lists of records. Kind 0 is the top record.
struct RecordKind {
    std::span<const std::string_view> fields;
    std::span<const ListField> lists = {};
};

class Places {
public:
    // The byte offset a failure at (kind, index, spot, field) points at. A record that was not
    // found points at the top record's end; a field that was not seen, at its record's start.
    std::size_t of(std::size_t kind, std::size_t index, Spot spot, std::size_t field = 0) const;

private:
    friend class Watcher;
    struct Record {
        std::size_t start = 0;
        std::size_t end = 0;
        std::array<std::size_t, kMaxFields> fields{};  // 0: not seen
    };
    std::vector<std::vector<Record>> records_;  // by kind, then by place in its list
};

struct PlacedValue {
    nlohmann::json value;
    Places places;
};

// "line 3, column 7" for the character that ends at byte `offset` (1-based), with `between`
// written between the line and the column.
std::string line_and_column(std::string_view text, std::size_t offset, std::string_view between = ", ");

// Parses `text` (kinds[0] describing its top record). The error is the reader's own message
// without its "[json.exception…]" prefix, "trailing characters at …", "duplicate field `k` at
// …", or `unreadable` when the reader stopped without saying why; positions are written with
// `between` as line_and_column does.
std::expected<PlacedValue, std::string> parse_with_places(std::string_view text, std::span<const RecordKind> kinds,
                                                          std::string_view between, std::string_view unreadable);

}  // namespace velto::core::json_places
