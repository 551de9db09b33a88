/*
 * Converts macro records between C++ structs, JSON and a packed table. The to_json functions write
 * ordered JSON whose member order is fixed here, and the read functions take JSON back through a
 * FieldCursor, reporting errors as text. For large replies, ActionTable packs actions into
 * fixed-size rows that refer to one shared text buffer, and streamed_json puts such a table behind
 * a reply that reads cells by row instead of holding a JSON value per action. The cell order in
 * cells(), the column names in streamed_json and the members in action_json have to agree.
 */
#include "macros/models.hpp"

#include <sys/mman.h>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <type_traits>

#include "core/json_read.hpp"
#include "core/json_values.hpp"

namespace velto::macros::models {

namespace {

using core::json_read::FieldCursor;

// Members appended in the order given, without the look-up `j[key]` makes before each one:
// replies hold records by the hundred thousand, and the look-ups cost more than the values.
class Members {
public:
    // The count is a reservation and not a limit: adding more members still works but may
    // reallocate the list.
    explicit Members(std::size_t count) : j_(nlohmann::ordered_json::object()) { list().reserve(count); }
    template <class V>
    Members& add(const char* key, V&& value) {
        // Nothing checks for an earlier member of the same name, so a key must be added once; a
        // repeat would stand twice in the output.
        list().emplace_back(key, nlohmann::ordered_json(std::forward<V>(value)));
        return *this;
    }
    // Moves the object out, so the builder is used up after this call.
    nlohmann::ordered_json take() { return std::move(j_); }

private:
    using Object = nlohmann::ordered_json::object_t;
    using List = std::vector<Object::value_type, Object::allocator_type>;
    // nlohmann's ordered object derives from a std::vector of pairs. The cast to that base reaches
    // the vector's own emplace_back, past the object's emplace, which searches for the key first.
    List& list() { return static_cast<List&>(j_.get_ref<Object&>()); }
    nlohmann::ordered_json j_;
};

}  // namespace

// The order of these assignments is the member order of the reply. The 17 names are the ones
// read_macro reads, so a field added or renamed here concerns that function too.
nlohmann::ordered_json to_json(const Macro& m) {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["id"] = m.id;
    j["name"] = m.name;
    j["created_at"] = m.created_at;
    j["updated_at"] = m.updated_at;
    j["last_opened"] = core::or_null(m.last_opened);
    j["is_favorite"] = m.is_favorite;
    j["is_enabled"] = m.is_enabled;
    j["folder_id"] = core::or_null(m.folder_id);
    j["version"] = m.version;
    j["tags"] = m.tags;
    j["execution_count"] = m.execution_count;
    j["icon_name"] = m.icon_name;
    j["icon_color"] = m.icon_color;
    j["shortcut"] = core::or_null(m.shortcut);
    j["execution_mode"] = m.execution_mode;
    j["actions_count"] = m.actions_count;
    j["graph_json"] = core::or_null(m.graph_json);
    return j;
}

namespace {

// An action's members, its texts copied from `a` or, for an rvalue, moved out of it.
template <class A>
nlohmann::ordered_json action_json(A&& a) {
    Members j(13);
    // `a` is forwarded repeatedly, but each time a different member is taken from it, so no text
    // is read after it was moved away. Numbers and flags gain nothing from a move and are passed
    // plainly.
    j.add("id", std::forward<A>(a).id)
        .add("macro_id", std::forward<A>(a).macro_id)
        .add("action_type", std::forward<A>(a).action_type)
        .add("category", core::or_null(std::forward<A>(a).category))
        .add("parameters", std::forward<A>(a).parameters)
        .add("description", core::or_null(std::forward<A>(a).description))
        .add("repeat_count", core::or_null(a.repeat_count))
        .add("position", a.position)
        .add("position_x", core::or_null(a.position_x))
        .add("position_y", core::or_null(a.position_y))
        .add("is_enabled", a.is_enabled)
        .add("created_at", a.created_at)
        .add("updated_at", a.updated_at);
    return j.take();
}

// For an rvalue the actions' texts are moved into the value: a macro of 100,000 actions is
// over a million values, and copying their texts cost three times the rest.
template <class M>
nlohmann::ordered_json macro_json(M&& m) {
    nlohmann::ordered_json actions = nlohmann::ordered_json::array();
    auto& out = actions.get_ref<nlohmann::ordered_json::array_t&>();
    out.reserve(m.actions.size());
    for (auto& a : m.actions) {
        // `m` has a name and is therefore an lvalue even when the argument was an rvalue, so the
        // move has to be asked for. For a const lvalue argument M&& collapses to a const reference
        // and the copying branch is compiled.
        if constexpr (std::is_rvalue_reference_v<M&&>) out.push_back(action_json(std::move(a)));
        else out.push_back(action_json(a));
    }
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["macro_info"] = to_json(m.macro_info);
    j["actions"] = std::move(actions);
    return j;
}

}  // namespace

nlohmann::ordered_json to_json(const MacroAction& a) { return action_json(a); }

namespace {

// Bits of a row's `set`. The first five tell whether an optional field has a value, so a stored 0
// differs from an absent one; kEnabled is the flag itself. An enabled action with a category and a
// repeat count has 1 + 4 + 32 = 37.
enum : std::uint8_t {
    kCategory = 1,
    kDescription = 2,
    kRepeatCount = 4,
    kPositionX = 8,
    kPositionY = 16,
    kEnabled = 32,
};

}  // namespace

namespace {

// Fresh memory is handed out a 4 KiB page at a time, each page a fault; the blocks of a
// large table are filled faster from huge pages where the system grants them (a hint only).
void prefer_huge_pages(const void* data, std::size_t bytes) {
    constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
    // Below 4 MiB the block might not contain one whole aligned 2 MiB page; from 4 MiB on it does
    // wherever it begins.
    if (bytes < 2 * kHuge) return;
    // The start is rounded up and the end down, so the advice stays inside the block and begins on
    // a page boundary, as madvise requires. A block of 8 MiB at address 3 MiB gives 4 to 10 MiB.
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + kHuge - 1) & ~(kHuge - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(kHuge - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

}  // namespace

void ActionTable::reserve(std::size_t rows) {
    rows_.reserve(rows);
    // The advice covers the whole capacity and comes before new rows are written. If the table
    // outgrows this block, the larger one is allocated without the advice.
    prefer_huge_pages(rows_.data(), rows_.capacity() * sizeof(Row));
    // An id of its own a row, the other texts mostly those of the row above.
    texts_.reserve(rows * 48);
    // At 48 bytes a row, 100,000 rows reserve 4,800,000 bytes, enough for the advice, while 50,000
    // rows usually stay below its threshold.
    prefer_huge_pages(texts_.data(), texts_.capacity());
}

// Answers where `t` lies in the buffer, as offset and length. A text equal to the same field of
// the row above shares that row's bytes, so a macro_id repeated down the table is stored once.
std::optional<ActionTable::Text> ActionTable::put(std::string_view t, Text above) {
    if (!rows_.empty() && text(above) == t) return above;
    // Offsets are 32-bit, which limits the buffer to 4,294,967,295 bytes. The test comes after the
    // sharing above, so a repeated text still fits into a full buffer.
    if (texts_.size() + t.size() > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    Text out{static_cast<std::uint32_t>(texts_.size()), static_cast<std::uint32_t>(t.size())};
    texts_.append(t);
    return out;
}

// Adds the row whole or not at all: when a text does not fit, the table is left as it was and the
// answer is false.
bool ActionTable::add(const MacroAction& a) {
    const std::size_t mark = texts_.size();
    const Row above = rows_.empty() ? Row{} : rows_.back();
    Row row{};
    bool fits = true;
    auto put_text = [&](std::string_view t, Text above_text, Text& out) {
        // After the first text that does not fit, the remaining ones are skipped, so a shorter one
        // cannot slip in and hide the failure.
        if (!fits) return;
        auto placed = put(t, above_text);
        if (!placed) fits = false;
        else out = *placed;
    };
    put_text(a.id, above.id, row.id);
    put_text(a.macro_id, above.macro_id, row.macro_id);
    put_text(a.action_type, above.action_type, row.action_type);
    // An absent category leaves an empty span, and the next row is compared with that. Categories
    // "ui", none, "ui" therefore store "ui" twice.
    if (a.category) put_text(*a.category, above.category, row.category);
    put_text(a.parameters, above.parameters, row.parameters);
    if (a.description) put_text(*a.description, above.description, row.description);
    if (!fits) {
        // Cuts off the texts this row had already appended. No row refers to them, because the row
        // itself is pushed last.
        texts_.resize(mark);
        return false;
    }
    // The 0 stands in for an absent value; the bit in `set` tells it from a real 0, here and for
    // both coordinates.
    row.repeat_count = a.repeat_count.value_or(0);
    row.position = a.position;
    row.created_at = a.created_at;
    row.updated_at = a.updated_at;
    row.position_x = a.position_x.value_or(0.0);
    row.position_y = a.position_y.value_or(0.0);
    row.set = static_cast<std::uint8_t>((a.category ? kCategory : 0) | (a.description ? kDescription : 0) |
                                        (a.repeat_count ? kRepeatCount : 0) | (a.position_x ? kPositionX : 0) |
                                        (a.position_y ? kPositionY : 0) | (a.is_enabled ? kEnabled : 0));
    rows_.push_back(row);
    return true;
}

// `out` must have room for 13 cells, and `r` must be below the row count, as neither is checked.
void ActionTable::cells(std::size_t r, dispatch::Cell* out) const {
    const Row& row = rows_[r];
    out[0] = text(row.id);
    out[1] = text(row.macro_id);
    out[2] = text(row.action_type);
    // Both branches are spelled out as Cell because a text and nullptr have no common type for the
    // conditional operator.
    out[3] = row.set & kCategory ? dispatch::Cell(text(row.category)) : dispatch::Cell(nullptr);
    out[4] = text(row.parameters);
    out[5] = row.set & kDescription ? dispatch::Cell(text(row.description)) : dispatch::Cell(nullptr);
    out[6] = row.set & kRepeatCount ? dispatch::Cell(row.repeat_count) : dispatch::Cell(nullptr);
    out[7] = row.position;
    out[8] = row.set & kPositionX ? dispatch::Cell(row.position_x) : dispatch::Cell(nullptr);
    out[9] = row.set & kPositionY ? dispatch::Cell(row.position_y) : dispatch::Cell(nullptr);
    // The mask gives 32 or 0; the comparison turns it into a bool, so the cell holds a flag and
    // not a number.
    out[10] = (row.set & kEnabled) != 0;
    out[11] = row.created_at;
    out[12] = row.updated_at;
}

// The reverse of add(): an optional whose bit is clear stays empty, and the texts are copied out,
// so the result does not depend on the table.
MacroAction ActionTable::action(std::size_t r) const {
    const Row& row = rows_[r];
    MacroAction a;
    a.id = text(row.id);
    a.macro_id = text(row.macro_id);
    a.action_type = text(row.action_type);
    if (row.set & kCategory) a.category = std::string(text(row.category));
    a.parameters = text(row.parameters);
    if (row.set & kDescription) a.description = std::string(text(row.description));
    if (row.set & kRepeatCount) a.repeat_count = row.repeat_count;
    a.position = row.position;
    if (row.set & kPositionX) a.position_x = row.position_x;
    if (row.set & kPositionY) a.position_y = row.position_y;
    a.is_enabled = (row.set & kEnabled) != 0;
    a.created_at = row.created_at;
    a.updated_at = row.updated_at;
    return a;
}

std::shared_ptr<const dispatch::StreamedReply> streamed_json(Macro macro_info, ActionTable actions) {
    auto held = std::make_shared<const ActionTable>(std::move(actions));
    auto reply = std::make_shared<dispatch::StreamedReply>();
    reply->value = nlohmann::ordered_json::object();
    reply->value["macro_info"] = to_json(macro_info);
    // The null keeps the place of "actions" after "macro_info"; `member` names it as the one the
    // records belong to.
    reply->value["actions"] = nullptr;
    reply->member = "actions";
    // The members of action_json, in its order.
    reply->records.columns = {"id",          "macro_id",     "action_type", "category",   "parameters",
                              "description", "repeat_count", "position",    "position_x", "position_y",
                              "is_enabled",  "created_at",   "updated_at"};
    reply->records.rows = held->size();
    // The reader holds a plain pointer, which stays valid because `keep` owns the table. It has to
    // be taken before `held` is moved from on the next line, after which held.get() would be null.
    reply->records.read = [table = held.get()](std::size_t row, dispatch::Cell* out) { table->cells(row, out); };
    reply->records.keep = std::move(held);
    return reply;
}

std::shared_ptr<const dispatch::StreamedReply> streamed_json(MacroWithActions&& m) {
    ActionTable table;
    table.reserve(m.actions.size());
    for (const auto& a : m.actions)
        if (!table.add(a)) throw std::length_error("the actions' texts outgrow a reply table");
    // The table now has its own copy of the texts, so the originals are released before the reply
    // is built.
    m.actions.clear();
    return streamed_json(std::move(m.macro_info), std::move(table));
}

nlohmann::ordered_json to_json(const MacroWithActions& m) { return macro_json(m); }
// Chosen for temporaries and moved arguments; it leaves the actions' texts in `m` moved from.
nlohmann::ordered_json to_json(MacroWithActions&& m) { return macro_json(std::move(m)); }

nlohmann::ordered_json to_json(const std::vector<Macro>& list) {
    nlohmann::ordered_json j = nlohmann::ordered_json::array();
    for (const auto& m : list) j.push_back(to_json(m));
    return j;
}

// The fields are written into `m` as they are read, so it may be half filled on an error; it is
// answered only after the cursor reports no failure. The 17 equals the number of fields read below
// and has to follow them.
std::expected<Macro, std::string> read_macro(const nlohmann::json& v) {
    Macro m;
    FieldCursor c(v, "Macro", 17);
    c.required("id", m.id);
    c.required("name", m.name);
    c.required("created_at", m.created_at);
    c.required("updated_at", m.updated_at);
    c.optional("last_opened", m.last_opened);
    c.required("is_favorite", m.is_favorite);
    c.required("is_enabled", m.is_enabled);
    c.optional("folder_id", m.folder_id);
    c.required("version", m.version);
    c.required("tags", m.tags);
    c.required("execution_count", m.execution_count);
    c.required("icon_name", m.icon_name);
    c.required("icon_color", m.icon_color);
    c.optional("shortcut", m.shortcut);
    c.required("execution_mode", m.execution_mode);
    // Required on input although its value is recomputed on every read and never stored.
    c.required("actions_count", m.actions_count);
    c.optional("graph_json", m.graph_json);
    c.finish();
    if (c.failed()) return std::unexpected(c.error());
    return m;
}

// Takes the 13 names action_json writes. The fields read with optional() are those the record can
// lack and that are written as null then.
std::expected<MacroAction, std::string> read_macro_action(const nlohmann::json& v) {
    MacroAction a;
    FieldCursor c(v, "MacroAction", 13);
    c.required("id", a.id);
    c.required("macro_id", a.macro_id);
    c.required("action_type", a.action_type);
    c.optional("category", a.category);
    c.required("parameters", a.parameters);
    c.optional("description", a.description);
    c.optional("repeat_count", a.repeat_count);
    c.required("position", a.position);
    c.optional("position_x", a.position_x);
    c.optional("position_y", a.position_y);
    c.required("is_enabled", a.is_enabled);
    c.required("created_at", a.created_at);
    c.required("updated_at", a.updated_at);
    c.finish();
    if (c.failed()) return std::unexpected(c.error());
    return a;
}

std::expected<std::vector<MacroAction>, std::string> read_macro_actions(const nlohmann::json& v) {
    return core::json_read::read<std::vector<MacroAction>>(v);
}

}  // namespace velto::macros::models

namespace velto::macros::repository {

// The member names are in camel case here, unlike the snake case of the stored records above.
std::expected<UpdateShortcutParams, std::string> read_update_shortcut_params(const nlohmann::json& v) {
    UpdateShortcutParams p;
    core::json_read::FieldCursor c(v, "UpdateShortcutParams", 3);
    c.required("macroId", p.macro_id);
    c.optional("shortcut", p.shortcut);
    c.optional("executionMode", p.execution_mode);
    c.finish();
    if (c.failed()) return std::unexpected(c.error());
    return p;
}

}  // namespace velto::macros::repository
