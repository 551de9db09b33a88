#pragma once
// The application commands of the page transport: execute_application_launch (a launch
// request, answered with its result) and search_application_path (a bare executable name,
// answered with the path where it was found). A failure text becomes a CommandError whose
// category the text decides.

#include <filesystem>

namespace velto::dispatch {
class CommandSet;
}

namespace velto::system::applications {

// `search_root`: the folder the usual places are looked up under ("/" for the real system).
void register_applications_commands(dispatch::CommandSet& commands, std::filesystem::path search_root = "/");

}  // namespace velto::system::applications
