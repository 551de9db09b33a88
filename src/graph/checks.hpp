#pragma once
// The condition checks an if node's chain runs. A check answers a response with its English
// text when its condition holds, System InputInit with its French text when it does not,
// and the service's own error when the machine cannot be read. A chain has already waited
// the delay of the edge that led to the check.

#include <string_view>

#include "engine/catalogue.hpp"
#include "graph/document.hpp"
#include "graph/runtime.hpp"

namespace velto::platform {
struct Platform;
}
namespace velto::storage {
class AppDatabase;
}

namespace velto::graph {

// Whether a chain runs this node type as a condition check (exact text).
bool is_check_type(std::string_view type);

// What the checks read: the machine, and the settings of the internet check.
struct CheckEnv {
    // Null: the checks that read the machine fail with the reason.
    platform::Platform* platform = nullptr;
    // Null: the settings keep their defaults.
    storage::AppDatabase* database = nullptr;
};

// The setting that names the address the internet check requests (http or https, any
// answer counts), and the address it requests without it.
inline constexpr std::string_view kInternetCheckAddressSetting = "internet_check_url";
inline constexpr std::string_view kDefaultInternetCheckAddress = "https://www.debian.org/";

// Runs the check of the node's type (is_check_type must hold).
engine::ActionResult run_check(const GraphNode& node, const GraphRuntime& runtime, const CheckEnv& env);
engine::ActionResult run_check(const GraphNode& node, const GraphRuntime& runtime, platform::Platform* platform);

// A copy of the node whose "mode" is the value under `submode_key`, when the parameters
// hold that key; an unchanged copy otherwise.
GraphNode with_remapped_submode(const GraphNode& node, std::string_view submode_key);

}  // namespace velto::graph
