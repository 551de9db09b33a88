#pragma once
// Runs that answer only once they have ended, on the thread that asks for them: the actions
// of a macro file through the run loop, and a list of actions handed to the catalogue one
// execution at a time. Neither run can be stopped, sends events, keeps its steps or writes
// history; both answer "Successfully executed {n} actions ({k} total operations)".
//
// How the two differ:
//   waits and delays   file: slept by the loop, not counted   list: the delay arm, counted
//   between actions    file: the loop's 50 ms gap             list: nothing
//   repeat count 0     file: nothing runs for the action      list: the action is skipped
//   macro references   file: the nested call, which fails     list: unsupported type
//                      without stored macros to load
//   a failing action   file: InputInit with its display text  list: the action's own error

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "core/command_response.hpp"
#include "core/error.hpp"
#include "core/executions.hpp"
#include "engine/action.hpp"

namespace velto::platform {
struct Platform;
}

namespace velto::engine {

class Catalogue;
class Pacing;

// Largest macro file read. A macro file is typed or generated text; anything bigger is a
// wrong path or a damaged file, and reading it whole could take the program's memory.
inline constexpr std::uint64_t kMaxMacroFileBytes = std::uint64_t{64} << 20;

// The whole text of a macro file, or why it could not be read: the system's error text,
// "stream did not contain valid UTF-8", or the size refusal ("the file is larger than 64
// MiB"). The size is checked on the opened file, and no more than the limit is ever read,
// so a file that grows while it is read is refused too.
std::expected<std::string, std::string> read_macro_file_text(const std::string& path);

// What a synchronous run executes with. A null platform leaves the arms without the
// operating system; a null pacing is the system clock.
struct SyncRunSetup {
    const Catalogue& catalogue;
    platform::Platform* platform = nullptr;
    Pacing* pacing = nullptr;
    core::ExecutionManager* executions = nullptr;  // counts the run while it lasts, when given
};

// Errors: Permission {"read_macro_file", "Cannot read file {path}: {reason}"}; InputInit
// "Invalid JSON format: {reader's message}"; a wait whose duration cannot be worked out,
// unchanged; InputInit with the failed run's message ("Execution failed" when it has none).
std::expected<core::CommandResponse, core::AppError> execute_macro_file(const std::string& file_path,
                                                                        const SyncRunSetup& setup);

// Every enabled action, each of its repetitions after a plain pause of its repeat delay
// (no floor), through the catalogue; the first error ends the list and is answered as is.
std::expected<core::CommandResponse, core::AppError> execute_macro_actions(const std::vector<MacroAction>& actions,
                                                                           const SyncRunSetup& setup);

}  // namespace velto::engine
