#pragma once
// The support commands: the page's errors in the log, the log's tail, the logs folder and
// the diagnostic report.

#include <functional>
#include <optional>
#include <string>

#include "dispatch/registry.hpp"

namespace velto::support {

// What only the desktop shell can tell the diagnostic report; each may be left empty, and
// the report then says "unknown" (web engine) or takes a scale of 1 (display).
struct SupportShellFacts {
    std::function<std::optional<std::string>()> web_engine_version;
    std::function<std::optional<double>(core::App&)> display_scale;
};

void register_support_commands(dispatch::CommandSet& commands, SupportShellFacts facts = {});

}  // namespace velto::support
