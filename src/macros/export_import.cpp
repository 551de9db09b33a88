/*
 * Turns stored macros into JSON exchange documents and stores such documents as new macros. An
 * export reads the macro row and its action rows under one transaction, builds the document with
 * macro_document and prints it; a batch wraps several of these documents in one. An import parses
 * the text, checks its shape with read_document, then lets an Importer insert one macro row and
 * one row per action, in a transaction that is committed after the whole input was accepted.
 */
#include "macros/export_import.hpp"

#include <optional>
#include <string_view>

#include "core/json_text.hpp"
#include "core/json_values.hpp"
#include "macros/repository.hpp"
#include "macros/row_reading.hpp"
#include "macros/shared_pool.hpp"
#include "macros/stored_json.hpp"
#include "storage/util.hpp"

namespace velto::macros::export_import {

namespace {

using models::Macro;
using models::MacroAction;
using nlohmann::json;

// Compact text of a value read from a document: it came from a successful parse, so it
// holds valid UTF-8; replace guards the writer all the same.
std::string compact(const json& v) { return v.dump(-1, ' ', false, json::error_handler_t::replace); }

// The reader's message comes without its internal tag ("[json.exception.parse_error.101] ").
Result<json> parse_document(const std::string& text) {
    auto doc = core::parse_json_text(text);
    if (!doc) return std::unexpected("Invalid JSON format: " + doc.error());
    return std::move(*doc);
}

// Reads the macro and its action rows the way an export needs them.
Result<json> export_document(storage::Connection& conn, const std::string& macro_id, std::int64_t now) {
    auto row = conn.query_one("SELECT * FROM macros WHERE id = ?", {macro_id});
    if (!row) return std::unexpected(row.error());
    // Two failures are told apart here: the outer result carries a query error, while an empty
    // inner value means that no row has this id.
    if (!*row) return std::unexpected(std::string("Macro not found"));
    // SELECT * leaves the column order to the table, so the layout is built from the names the row
    // itself reports.
    auto macro = repository::rows::read_macro(**row, repository::rows::macro_layout((*row)->names()));
    if (!macro) return std::unexpected(macro.error());
    // The document carries the count as stored; the lenient reading of text counts is for
    // the library's lists only.
    if (auto count = (*row)->int64("execution_count"); !count) return std::unexpected(count.error());

    // The document has no position member, so the order of this array is what carries the sequence
    // of the actions.
    auto actions = repository::rows::query_actions(conn, "SELECT * FROM macro_actions WHERE macro_id = ? ORDER BY position",
                                                   {macro_id});
    if (!actions) return std::unexpected(actions.error());
    return macro_document(*macro, *actions, now);
}

// What an import takes from one document. `actions` points into the parsed document instead of
// owning a copy, so that document must outlive this value.
struct ImportedMacro {
    std::string name;
    const json* actions;
    std::optional<std::string> graph_json;
    std::string tags;
    bool is_favorite = false;
};

// The checks that need no database, in the order the messages are given.
Result<ImportedMacro> read_document(const json& doc) {
    ImportedMacro m;
    // operator[] on a const json must not be given a missing key, so contains() comes first. A
    // document that is no object, such as [1], ends with the same message as one without a name.
    const json* name = doc.is_object() && doc.contains("name") ? &doc["name"] : nullptr;
    if (name == nullptr || !name->is_string()) return std::unexpected(std::string("Missing or invalid 'name' field"));
    m.name = name->get<std::string>();
    const json* actions = doc.is_object() && doc.contains("actions") ? &doc["actions"] : nullptr;
    if (actions == nullptr || !actions->is_array())
        return std::unexpected(std::string("Missing or invalid 'actions' field"));
    m.actions = actions;
    // From here on the document is known to be an object. An explicit null counts as no graph,
    // which matches the null that macro_document writes for a macro without one.
    if (auto g = doc.find("graph"); g != doc.end() && !g->is_null()) {
        m.graph_json = compact(*g);
        // The depth is measured on the compact text, the same text that is stored, and with the
        // check macro_document applies on export.
        if (auto deep = models::graph_depth_error(*m.graph_json)) return std::unexpected(std::move(*deep));
    }
    // Metadata is optional and read leniently: a missing or mistyped member keeps its default
    // instead of failing the import. With "tags": ["a"] the tags stay empty, and "is_favorite": 1
    // leaves the macro unmarked.
    if (auto meta = doc.find("metadata"); meta != doc.end() && meta->is_object()) {
        if (auto t = meta->find("tags"); t != meta->end() && t->is_string()) m.tags = t->get<std::string>();
        if (auto f = meta->find("is_favorite"); f != meta->end() && f->is_boolean()) m.is_favorite = f->get<bool>();
    }
    return m;
}

// A member of another type counts as absent: "category": 5 is stored as null, while "type": 5
// makes import() fail with the message for a missing type.
std::optional<std::string> string_member(const json& obj, std::string_view key) {
    auto it = obj.find(key);
    if (it == obj.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// The parser keeps non-negative integers as unsigned and negative ones as signed, hence the two
// branches: -2 takes the first, 5 the second. 9223372036854775808 is one above INT64_MAX and gives
// none, as do 3.0, "3" and null.
std::optional<std::int64_t> repeat_member(const json& obj) {
    auto it = obj.find("repeat");
    if (it == obj.end()) return std::nullopt;
    // is_number_integer() is true for unsigned values too; without the second test a value above
    // INT64_MAX would be converted here, before the range check.
    if (it->is_number_integer() && !it->is_number_unsigned()) return it->get<std::int64_t>();
    if (it->is_number_unsigned() && it->get<std::uint64_t>() <= static_cast<std::uint64_t>(INT64_MAX))
        return static_cast<std::int64_t>(it->get<std::uint64_t>());
    return std::nullopt;
}

// Stores documents as new macros on one connection inside the caller's transaction,
// reusing its two prepared statements for every row.
class Importer {
public:
    // A factory in place of a public constructor, because preparing either statement can fail and
    // the error has to reach the caller.
    static Result<Importer> on(storage::Connection& conn) {
        auto macro = conn.prepare(
            "INSERT INTO macros (id, name, created_at, updated_at, is_favorite, version, tags, execution_count, "
            "icon_name, icon_color, graph_json) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        if (!macro) return std::unexpected(macro.error());
        auto action = conn.prepare(
            "INSERT INTO macro_actions (id, macro_id, action_type, category, parameters, description, repeat_count, "
            "position, is_enabled, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        if (!action) return std::unexpected(action.error());
        return Importer(std::move(*macro), std::move(*action));
    }

    // A failure can come after rows were already written, for instance at a third action without a
    // type. Nothing is undone here; that rests on the caller leaving its transaction uncommitted.
    Result<std::string> import(const json& doc) {
        auto m = read_document(doc);
        if (!m) return std::unexpected(m.error());
        // The macro and its actions get new ids and those in the document are ignored, so
        // importing one document twice gives two separate macros.
        std::string id = storage::new_uuid_v4();
        std::int64_t now = storage::now_ms();
        // The values follow the column list of the INSERT. The new macro starts at version 1 with
        // 0 executions, whatever the metadata says, and the one `now` serves as creation and
        // update time for it and its actions.
        if (auto r = run(macro_, {id, m->name, now, now, m->is_favorite, 1, m->tags, 0, "KivoIcon", "blue", m->graph_json});
            !r)
            return std::unexpected(r.error());
        std::int64_t position = 0;
        for (const auto& a : *m->actions) {
            // The object test comes first, so an element such as 7 yields no type and ends with
            // the error below; the later find() calls can then count on an object.
            auto type = a.is_object() ? string_member(a, "type") : std::nullopt;
            if (!type) return std::unexpected(std::string("Missing action type"));
            auto params = a.find("parameters");
            // A missing member is stored as {}. A present one is stored as its compact text
            // whatever its type, so an explicit null becomes the text null.
            std::string parameters = params == a.end() ? std::string("{}") : compact(*params);
            if (auto deep = models::parameters_depth_error(parameters)) return std::unexpected(std::move(*deep));
            auto enabled = a.find("is_enabled");
            // Only the boolean false disables an action: a missing member, null or 0 leaves it
            // enabled.
            bool is_enabled = enabled == a.end() || !enabled->is_boolean() || enabled->get<bool>();
            if (auto r = run(action_, {storage::new_uuid_v4(), id, *type, string_member(a, "category"), parameters,
                                       string_member(a, "description"), repeat_member(a), position, is_enabled, now, now});
                !r)
                return std::unexpected(r.error());
            // Positions are numbered afresh from 0, so actions exported from positions 0, 3 and 7
            // come back at 0, 1 and 2.
            ++position;
        }
        return id;
    }

private:
    Importer(storage::Statement macro, storage::Statement action) : macro_(std::move(macro)), action_(std::move(action)) {}

    static Result<void> run(storage::Statement& stmt, const std::vector<storage::Param>& params) {
        if (auto b = stmt.bind_all(params); !b) return std::unexpected(b.error());
        auto r = stmt.run();
        // Reset before the outcome is looked at, so the statement is ready for the next row's
        // values on either path; `r` already holds the result.
        stmt.reset();
        if (!r) return std::unexpected(r.error());
        return {};
    }

    storage::Statement macro_;
    storage::Statement action_;
};

// Runs `fn(importer)` in one transaction on one pooled connection; commits only on success.
template <class T, class F>
Result<T> in_import_transaction(const storage::PoolHandle& pool, F&& fn) {
    // Locals are destroyed in reverse order, so on an early return the transaction ends before the
    // connection handle is given up.
    auto conn = pool->acquire();
    if (!conn) return std::unexpected(conn.error());
    auto tx = storage::Transaction::begin(**conn);
    if (!tx) return std::unexpected(tx.error());
    // Declared outside the block so that the result outlives the importer and can be answered
    // after the commit.
    Result<T> out;
    {
        // Statements are finalised before the commit.
        auto importer = Importer::on(**conn);
        if (!importer) return std::unexpected(importer.error());
        out = fn(*importer);
        if (!out) return out;
    }
    // A failed commit replaces the result already gathered, so the caller gets no id for a macro
    // that was not stored.
    if (auto c = tx->commit(); !c) return std::unexpected(c.error());
    return out;
}

}  // namespace

Result<json> macro_document(const Macro& macro, const std::vector<MacroAction>& actions, std::int64_t exported_at) {
    json list = json::array();
    for (const auto& a : actions) {
        // A text that is not JSON exports as {}; one too deep to read back is refused.
        if (auto deep = models::parameters_depth_error(a.parameters)) return std::unexpected(std::move(*deep));
        // Parsing embeds the parameters as JSON instead of as a quoted string. Valid JSON passes
        // through whatever its type, so the text 5 exports as the number 5.
        json params = json::parse(a.parameters, nullptr, /*allow_exceptions=*/false);
        if (params.is_discarded()) params = json::object();
        list.push_back(json{
            {"category", core::or_null<json>(a.category)},
            {"description", core::or_null<json>(a.description)},
            {"id", a.id},
            {"is_enabled", a.is_enabled},
            {"parameters", std::move(params)},
            {"repeat", a.repeat_count ? json(*a.repeat_count) : json(nullptr)},
            {"type", a.action_type},
        });
    }
    json graph = nullptr;
    // A macro without a graph and one whose graph text does not parse both export null, but a text
    // that is too deep stops the export with an error.
    if (macro.graph_json) {
        if (auto deep = models::graph_depth_error(*macro.graph_json)) return std::unexpected(std::move(*deep));
        graph = json::parse(*macro.graph_json, nullptr, /*allow_exceptions=*/false);
        if (graph.is_discarded()) graph = nullptr;
    }
    return json{
        {"actions", std::move(list)},
        {"graph", std::move(graph)},
        {"metadata",
         {
             {"execution_count", macro.execution_count},
             {"exported_at", exported_at},
             {"is_favorite", macro.is_favorite},
             {"tags", macro.tags},
             {"velto_export_version", kExportVersion},
             {"version", macro.version},
         }},
        {"name", macro.name},
    };
}

// Each document keeps its own metadata inside "macros". An empty vector gives an empty array and a
// count of 0.
json batch_document(std::vector<json> documents, std::int64_t exported_at) {
    std::size_t count = documents.size();
    json list = json::array();
    for (auto& d : documents) list.push_back(std::move(d));
    return json{
        {"macros", std::move(list)},
        {"metadata", {{"count", count}, {"exported_at", exported_at}, {"velto_export_version", kExportVersion}}},
    };
}

// By default dump() throws on text that is not valid UTF-8; the replace handler writes U+FFFD in
// its place, so such a stored text does not stop an export.
std::string pretty(const json& document) { return document.dump(2, ' ', false, json::error_handler_t::replace); }

Result<std::string> export_macro_to_json_with_pool(const storage::PoolHandle& pool, const std::string& macro_id) {
    auto conn = pool->acquire();
    if (!conn) return std::unexpected(conn.error());
    // One snapshot for the macro row and its action rows.
    auto snapshot = storage::Transaction::begin(**conn, storage::Transaction::Mode::Deferred);
    if (!snapshot) return std::unexpected(snapshot.error());
    auto doc = export_document(**conn, macro_id, storage::now_ms());
    if (!doc) return std::unexpected(doc.error());
    // The transaction is left without a commit, since this path ran nothing but reads in it.
    return pretty(*doc);
}

// An id that cannot be exported fails the whole call, with no partial batch. Documents follow the
// order of the ids, and an id given twice is exported twice.
Result<std::string> export_multiple_macros_to_json_with_pool(const storage::PoolHandle& pool,
                                                             const std::vector<std::string>& macro_ids) {
    auto conn = pool->acquire();
    if (!conn) return std::unexpected(conn.error());
    auto snapshot = storage::Transaction::begin(**conn, storage::Transaction::Mode::Deferred);
    if (!snapshot) return std::unexpected(snapshot.error());
    std::vector<json> documents;
    documents.reserve(macro_ids.size());
    for (const auto& id : macro_ids) {
        auto doc = export_document(**conn, id, storage::now_ms());
        if (!doc) return std::unexpected(doc.error());
        documents.push_back(std::move(*doc));
    }
    return pretty(batch_document(std::move(documents), storage::now_ms()));
}

Result<std::string> import_macro_from_json_with_pool(const storage::PoolHandle& pool, const std::string& json_content) {
    auto doc = parse_document(json_content);
    if (!doc) return std::unexpected(doc.error());
    // Fail on the document's own faults before taking a connection.
    if (auto m = read_document(*doc); !m) return std::unexpected(m.error());
    // import() runs read_document once more. Faults in single actions, such as a missing type or
    // parameters nested too deeply, show up there, with the transaction already open.
    return in_import_transaction<std::string>(pool, [&](Importer& importer) { return importer.import(*doc); });
}

Result<std::vector<std::string>> import_multiple_macros_from_json_with_pool(const storage::PoolHandle& pool,
                                                                            const std::string& json_content) {
    auto doc = parse_document(json_content);
    if (!doc) return std::unexpected(doc.error());
    // Points into `doc`, which stays alive until the import below has finished.
    const json* macros = doc->is_object() && doc->contains("macros") ? &(*doc)["macros"] : nullptr;
    if (macros == nullptr || !macros->is_array())
        return std::unexpected(std::string("Missing or invalid 'macros' field in batch import"));
    // The lambda names its return type because its return statements yield different types.
    // Elements are checked as they are reached, so a fault in the third is found after two macros
    // were inserted. An empty list succeeds with no ids.
    return in_import_transaction<std::vector<std::string>>(pool,
                                                           [&](Importer& importer) -> Result<std::vector<std::string>> {
                                                               std::vector<std::string> ids;
                                                               ids.reserve(macros->size());
                                                               for (const auto& element : *macros) {
                                                                   auto id = importer.import(element);
                                                                   if (!id) return std::unexpected(id.error());
                                                                   ids.push_back(std::move(*id));
                                                               }
                                                               return ids;
                                                           });
}

// This wrapper and the three after it add no logic of their own: on_shared_pool supplies the pool,
// and the string error reaches the caller as a CommandError.
CommandResult<std::string> export_macro_to_json(storage::AppDatabase& database, const std::string& macro_id) {
    return macros::on_shared_pool(database,
                                  [&](const auto& pool) { return export_macro_to_json_with_pool(pool, macro_id); });
}
CommandResult<std::string> export_multiple_macros_to_json(storage::AppDatabase& database,
                                                          const std::vector<std::string>& macro_ids) {
    return macros::on_shared_pool(
        database, [&](const auto& pool) { return export_multiple_macros_to_json_with_pool(pool, macro_ids); });
}
CommandResult<std::string> import_macro_from_json(storage::AppDatabase& database, const std::string& json_content) {
    return macros::on_shared_pool(database,
                                  [&](const auto& pool) { return import_macro_from_json_with_pool(pool, json_content); });
}
CommandResult<std::vector<std::string>> import_multiple_macros_from_json(storage::AppDatabase& database,
                                                                         const std::string& json_content) {
    return macros::on_shared_pool(
        database, [&](const auto& pool) { return import_multiple_macros_from_json_with_pool(pool, json_content); });
}

}  // namespace velto::macros::export_import
