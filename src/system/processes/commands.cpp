#include "system/processes/commands.hpp"

#include "core/logging.hpp"
#include "dispatch/registry.hpp"
#include "platform/platform.hpp"
#include "system/processes/window_enumeration.hpp"

namespace velto::system::processes {

void register_processes_commands(dispatch::CommandSet& commands) {
    dispatch::Registry registry = commands.registry(dispatch::Family::System);
    // The picker shows what there is: a desktop that cannot be listed is an empty list.
    registry.add("get_running_processes", [](dispatch::CommandContext& ctx) -> nlohmann::ordered_json {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        auto windows = enumerate_windows(ctx.platform.window_list.get());
        if (!windows) {
            core::Logger::log(core::LogCategory::Error, windows.error());
            return list;
        }
        for (const WindowProcess& w : *windows) list.push_back(to_json(w));
        return list;
    });
}

}  // namespace velto::system::processes
