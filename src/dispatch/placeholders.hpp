#pragma once
// Entries for every program command whose subsystem is not built yet. Each one checks
// its sent arguments at the JSON level by the table's types, then answers
// "{name} is not available yet" in its command's error type. Families replace these
// entries with their real bodies through Registry::add.

#include "dispatch/registry.hpp"

namespace velto::dispatch {

void register_placeholder_commands(Registry& registry);

// The reply of a command that is not available yet, in the command's error type.
Reply not_available_reply(std::string_view name);

}  // namespace velto::dispatch
