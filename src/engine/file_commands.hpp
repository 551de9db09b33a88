#pragma once
// The commands over macro files and synchronous runs: execute_macro_file and
// execute_macro_actions (macro_executor, on the sync lane), get_file_line_count and
// list_recent_macro_files (file_manager).

#include "dispatch/registry.hpp"

namespace velto::engine {

void register_file_commands(dispatch::CommandSet& commands);

// The number of actions a macro file holds, as the page shows it beside a recent file: the
// length of the top-level object's "actions" array, 0 for any other shape. Errors: "Error
// while reading file: {reason}" and "Error while parsing JSON: {reader's message}", with
// the category their wording gives.
std::expected<std::uint64_t, core::CommandError> file_line_count(const std::string& file_path);

}  // namespace velto::engine
