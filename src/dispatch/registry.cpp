/*
 * Builds one entry for each table row and lets the families swap in their bodies. A CommandSet
 * starts with every row refusing; Registry then checks a row's ownership before put replaces the
 * body in place and records the family. That record is what turns away a second add and what
 * add_streamed requires, so a streamed body can only follow the ordinary one. Lookups go from name
 * to a position in the entries, which both the dispatcher and the registries rely on.
 */
#include "dispatch/registry.hpp"

#include <stdexcept>

#include "dispatch/placeholders.hpp"

namespace velto::dispatch {

namespace typed {

std::string_view error_type_name(ErrorType type) {
    switch (type) {
        case ErrorType::Command: return "a CommandError";
        case ErrorType::App: return "an AppError";
        case ErrorType::Text: return "a text";
        case ErrorType::None: return "nothing";
    }
    return "?";
}

// An optional argument gets a question mark after its type, so an optional Int32 reads "int32?".
std::string arg_type_name(ArgType type, bool optional) {
    std::string name;
    switch (type) {
        case ArgType::Text: name = "text"; break;
        case ArgType::Bool: name = "bool"; break;
        case ArgType::Int32: name = "int32"; break;
        case ArgType::Int64: name = "int64"; break;
        case ArgType::UInt64: name = "uint64"; break;
        case ArgType::TextList: name = "list of text"; break;
        case ArgType::Int64List: name = "list of int64"; break;
        case ArgType::Record: name = "a record"; break;
        case ArgType::RecordList: name = "a list of records"; break;
    }
    return optional ? name + "?" : name;
}

}  // namespace typed

CommandSet::CommandSet() {
    const auto& specs = command_specs();
    entries_.reserve(specs.size());
    for (const auto& spec : specs) {
        // The position is taken before the push, so it is the index of the entry added next. The
        // keys are views of the names in the table's rows, which must therefore stay alive and
        // unmoved as long as the set.
        index_.emplace(spec.name, entries_.size());
        entries_.push_back(Entry{&spec, placeholder_body(spec), std::nullopt, nullptr});
    }
}

// The pointer leads into the entries, which are not added to or removed after construction, so it
// stays good for the life of the set. An unknown name gives null.
const Entry* CommandSet::find(std::string_view name) const {
    auto it = index_.find(name);
    return it == index_.end() ? nullptr : &entries_[it->second];
}

// The name is looked up first because the other two checks read its entry. All of them run before
// anything is changed, so a refused registration leaves the row as it was.
const CommandSpec& Registry::owned_row(std::string_view name) const {
    const Entry* entry = commands_->find(name);
    if (entry == nullptr) throw std::logic_error("not a program command: " + std::string(name));
    if (entry->spec->family != family_)
        throw std::logic_error("the " + std::string(family_name(family_)) + " family registers " + std::string(name) +
                               ", a command of the " + std::string(family_name(entry->spec->family)) + " family");
    if (entry->registered_by)
        throw std::logic_error("the " + std::string(family_name(family_)) + " family registers " + std::string(name) +
                               " twice");
    return *entry->spec;
}

void Registry::refuse(const CommandSpec& spec, const std::string& why) const {
    throw std::logic_error("the body the " + std::string(family_name(family_)) + " family registers for " +
                           std::string(spec.name) + " " + why);
}

void Registry::put(const CommandSpec& spec, Body body) {
    // An empty function is turned away here, at registration, since calling it later would throw
    // on the first request.
    if (!body) throw std::logic_error("command without a body: " + std::string(spec.name));
    Entry& entry = commands_->entries_[commands_->index_.at(spec.name)];
    entry.body = std::move(body);
    entry.registered_by = family_;
}

void Registry::add_streamed(std::string_view name, StreamBody body) {
    const Entry* found = commands_->find(name);
    if (found == nullptr) throw std::logic_error("not a program command: " + std::string(name));
    // A row still on its placeholder has no family recorded, which compares unequal to every
    // family, so this also catches a call made before add.
    if (found->registered_by != family_)
        throw std::logic_error("the " + std::string(family_name(family_)) + " family streams " + std::string(name) +
                               ", which it has not registered");
    if (!body || found->stream) throw std::logic_error("a second streamed body for " + std::string(name));
    commands_->entries_[commands_->index_.at(found->spec->name)].stream = std::move(body);
}

// Turns each record into an object keyed by column: columns "id" and "name" with cells 7 and "a"
// give {"id": 7, "name": "a"}. Zero rows give an empty array.
nlohmann::ordered_json StreamedReply::built() const {
    nlohmann::ordered_json out = value;
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    std::vector<Cell> cells(records.columns.size());
    for (std::size_t r = 0; r < records.rows; ++r) {
        records.read(r, cells.data());
        nlohmann::ordered_json row = nlohmann::ordered_json::object();
        for (std::size_t c = 0; c < cells.size(); ++c) {
            nlohmann::ordered_json v = std::visit(
                [](const auto& x) -> nlohmann::ordered_json {
                    // Text is copied out of its view, so the finished JSON does not depend on the
                    // records being kept alive.
                    if constexpr (std::is_same_v<std::decay_t<decltype(x)>, std::string_view>) return std::string(x);
                    else return x;
                },
                cells[c]);
            row[records.columns[c]] = std::move(v);
        }
        rows.push_back(std::move(row));
    }
    // Assigning to the member that already stands there as null keeps its place in the ordered
    // object.
    out[member] = std::move(rows);
    return out;
}

}  // namespace velto::dispatch
