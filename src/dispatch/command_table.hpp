#pragma once
// The program's command list: every name the page may invoke, how it runs, the sent
// arguments in reading order with their JSON types, and the type of its error value.

#include <string_view>
#include <vector>

#include "dispatch/registry.hpp"

namespace velto::dispatch {

enum class ArgType {
    Text,
    Bool,
    Int32,
    Int64,
    UInt64,
    TextList,
    Int64List,
    Record,      // a named record, read by its owner's reader
    RecordList,  // a list of such records
};

struct ArgSpec {
    std::string_view key;
    ArgType type;
    bool optional;
};

// How a command's failure reaches the page.
enum class ErrorType {
    Command,  // {"category", "message"}
    App,      // the externally tagged AppError object
    Text,     // a JSON string
    None,     // the body cannot fail
};

struct CommandSpec {
    std::string_view name;
    Kind kind;
    Lane lane;
    ErrorType error;
    std::vector<ArgSpec> args;
};

// All commands, in table order.
const std::vector<CommandSpec>& command_specs();
const CommandSpec* find_command_spec(std::string_view name);

}  // namespace velto::dispatch
