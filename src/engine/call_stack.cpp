/*
 * Keeps the chain of calling macros as a JSON array inside action parameters, so that a run can
 * tell a recursive call from a new one. Injecting goes through a list and rewrites the array in
 * its macro references; extending checks a copied stack and answers either the longer copy or an
 * error.
 */
#include "engine/call_stack.hpp"

#include <algorithm>

#include "engine/catalogue.hpp"

namespace velto::engine {

bool is_macro_reference_type(std::string_view action_type) {
    const ArmInfo* arm = find_arm(action_type);
    return arm != nullptr && arm->arm == Arm::MacroReference;
}

CallStack read_macro_call_stack(const nlohmann::json& params) {
    CallStack stack;
    if (!params.is_object()) return stack;
    auto it = params.find(kCallStackKey);
    if (it == params.end() || !it->is_array()) return stack;
    // Elements that are not strings are passed over: ["A", 3, "B"] reads as A, B.
    for (const auto& e : *it)
        if (e.is_string()) stack.push_back(e.get<std::string>());
    return stack;
}

void write_macro_call_stack(nlohmann::json& params, const CallStack& stack) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& id : stack) list.push_back(id);
    // A null params turns into an object here, while an array or a scalar makes operator[] throw.
    params[std::string(kCallStackKey)] = std::move(list);
}

void inject_macro_call_stack(std::vector<MacroAction>& actions, const CallStack& stack) {
    for (auto& a : actions)
        if (is_macro_reference_type(a.action_type)) write_macro_call_stack(a.parameters, stack);
}

std::expected<CallStack, core::AppError> extend_macro_call_stack(CallStack stack, std::string_view macro_id) {
    if (std::find(stack.begin(), stack.end(), macro_id) != stack.end()) {
        std::string chain;
        for (const auto& id : stack) chain += id + " -> ";
        chain += macro_id;
        return std::unexpected(macro_reference_error("Recursive macro call blocked: " + chain));
    }
    // The limit counts the ids already entered: with 15 the new one is added as the 16th, with 16
    // it is refused.
    if (stack.size() >= kMaxCallDepth)
        return std::unexpected(
            macro_reference_error("Macro call depth exceeded the limit of " + std::to_string(kMaxCallDepth)));
    stack.emplace_back(macro_id);
    return stack;
}

core::AppError macro_reference_error(std::string message) { return core::AppError::input_init(std::move(message)); }

}  // namespace velto::engine
