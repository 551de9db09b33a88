#pragma once
// The shell operations the page may name ("plugin:<name>|<operation>"), one table per
// plugin: each row names an operation and the handler that serves it. The permission set is
// read from these tables, and the shell routes a call through them, so an operation is
// granted, routed and implemented in one row.

#include <span>
#include <string_view>

namespace velto::app::shell {
struct PluginCall;  // one call as the shell hands it to a handler (shell/plugin_call.hpp)
}  // namespace velto::app::shell

namespace velto::app::bridge {

using OperationHandler = void (*)(shell::PluginCall&);

enum class Grant {
    Listed,  // in the permission set of the program's windows
    Bridge,  // the bridge's own (close handling, the page's scheme): any view may call it, not a grant
};

struct Operation {
    std::string_view name;
    OperationHandler run = nullptr;  // none: granted, not built yet
    Grant grant = Grant::Listed;
};

struct Plugin {
    std::string_view name;
    std::span<const Operation> operations;
};

// Every plugin the page may name.
std::span<const Plugin> plugins();

const Plugin* find_plugin(std::string_view name);
const Operation* find_operation(const Plugin& plugin, std::string_view operation);

}  // namespace velto::app::bridge
