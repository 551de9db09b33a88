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
        index_.emplace(spec.name, entries_.size());
        entries_.push_back(Entry{&spec, placeholder_body(spec), std::nullopt});
    }
}

const Entry* CommandSet::find(std::string_view name) const {
    auto it = index_.find(name);
    return it == index_.end() ? nullptr : &entries_[it->second];
}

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
    if (!body) throw std::logic_error("command without a body: " + std::string(spec.name));
    Entry& entry = commands_->entries_[commands_->index_.at(spec.name)];
    entry.body = std::move(body);
    entry.registered_by = family_;
}

}  // namespace velto::dispatch
