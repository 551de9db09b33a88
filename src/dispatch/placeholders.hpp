#pragma once
// The body of a command whose family is not built yet: it checks the sent arguments at the
// JSON level by the table's types, then answers "{name} is not available yet" in the
// command's error type, never a fake success.

#include "dispatch/command_table.hpp"
#include "dispatch/context.hpp"

namespace velto::dispatch {

Body placeholder_body(const CommandSpec& spec);

// The reply of a command that is not available yet, in the command's error type.
Reply not_available_reply(const CommandSpec& spec);

}  // namespace velto::dispatch
