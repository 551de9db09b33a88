#pragma once
// The application list of the page transport: get_running_processes.

namespace velto::dispatch {
class CommandSet;
}

namespace velto::system::processes {

void register_processes_commands(dispatch::CommandSet& commands);

}  // namespace velto::system::processes
