#pragma once
// The chain of macros that led to a run, carried in the parameters of its macro-reference
// actions, so that recursion and runaway nesting are refused without shared state.

#include <cstddef>
#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "engine/action.hpp"

namespace velto::engine {

// Macro ids, the outermost first.
using CallStack = std::vector<std::string>;

inline constexpr std::string_view kCallStackKey = "__veltoMacroCallStack";
inline constexpr std::size_t kMaxCallDepth = 16;

// "execute_macro", "run_macro" and "run-macro", exactly.
bool is_macro_reference_type(std::string_view action_type);

// The string elements of the key's array, in order; empty when the key is absent or not
// an array.
CallStack read_macro_call_stack(const nlohmann::json& params);
// Replaces the key's value with the stack.
void write_macro_call_stack(nlohmann::json& params, const CallStack& stack);
// Writes the stack into every macro-reference action of the list; others are untouched.
void inject_macro_call_stack(std::vector<MacroAction>& actions, const CallStack& stack);

// The stack with `macro_id` entered, or the refusal: "Recursive macro call blocked: A -> B
// -> A" when the id is already on it (tested first), "Macro call depth exceeded the limit
// of 16" when it is full.
std::expected<CallStack, core::AppError> extend_macro_call_stack(CallStack stack, std::string_view macro_id);

// The error of a refused or failed macro reference: System InputInit carrying the text.
core::AppError macro_reference_error(std::string message);

}  // namespace velto::engine
