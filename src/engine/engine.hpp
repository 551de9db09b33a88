#pragma once
// The macro execution engine: what a run is made of and how it goes.
//
//   action.hpp       MacroAction and MacroFile; reading them from the page's JSON, from a
//                    macro file's text, and from a macro's stored rows
//   params.hpp       lenient reading of an action's parameters (two key forms, required keys)
//   repetition.hpp   wait durations, repetition pauses, repeating without end
//   cancel.hpp       the cancel token and the sleep that a stop ends at once
//   pacing.hpp       the clock a run pauses on (the system's, or a test's)
//   events.hpp       the event sink and the action progress events
//   outcome.hpp      how a run ended (RunOutcome), its step records, outcome_error
//   catalogue.hpp    action type → arm, the one table; the bodies families attach
//   context.hpp      what runs and arms may use: catalogue, cancel token, events, stored
//                    macros, the graph runner, the platform, the clock
//   run_loop.hpp     run_actions: one action list, first to last
//   call_stack.hpp   the stack of nested calls carried in macro-reference actions
//   nested_call.hpp  a macro calling another macro
//   delay_arm.hpp    the catalogue's own wait, for runs without a loop of their own
//   tracking.hpp     tracked runs: execution ids, the registry entry, the execution events
//   run_threads.hpp  the 16 MiB threads runs happen on
//   program_run.hpp  what runs started by command bodies are given (RunServices)
//   editor_runs.hpp  the action list an editor sends, run and recorded
//   by_id_runs.hpp   a stored macro run by id: with history, without, in the background
//   run_commands.hpp the commands that start those runs
//   file_runs.hpp    a macro file's actions, and a plain action list, run to their end
//   file_commands.hpp the commands of those runs and of macro files

#include "engine/action.hpp"
#include "engine/by_id_runs.hpp"
#include "engine/call_stack.hpp"
#include "engine/cancel.hpp"
#include "engine/catalogue.hpp"
#include "engine/context.hpp"
#include "engine/delay_arm.hpp"
#include "engine/editor_runs.hpp"
#include "engine/events.hpp"
#include "engine/file_commands.hpp"
#include "engine/file_runs.hpp"
#include "engine/nested_call.hpp"
#include "engine/outcome.hpp"
#include "engine/pacing.hpp"
#include "engine/params.hpp"
#include "engine/program_run.hpp"
#include "engine/repetition.hpp"
#include "engine/run_commands.hpp"
#include "engine/run_loop.hpp"
#include "engine/run_threads.hpp"
#include "engine/tracking.hpp"
