#include "dispatch/registry.hpp"

#include <stdexcept>

#include "dispatch/command_table.hpp"

namespace velto::dispatch {

void Registry::add(std::string_view name, Kind kind, Body body, Lane lane) {
    if (!is_command_name(name)) throw std::logic_error("not a program command: " + std::string(name));
    if (!body) throw std::logic_error("command without a body: " + std::string(name));
    std::string key(name);
    entries_.insert_or_assign(key, Entry{key, kind, lane, std::move(body)});
}

const Entry* Registry::find(std::string_view name) const {
    // Exact byte-for-byte match only: no folding, trimming or aliases.
    auto it = entries_.find(std::string(name));
    return it == entries_.end() ? nullptr : &it->second;
}

std::vector<std::string> Registry::names() const {
    // Table order, so listings are stable.
    std::vector<std::string> out;
    out.reserve(entries_.size());
    for (auto name : command_names())
        if (entries_.count(std::string(name)) != 0) out.emplace_back(name);
    return out;
}

}  // namespace velto::dispatch
