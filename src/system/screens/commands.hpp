#pragma once
// The screen configuration of the page transport: get_screen_configuration.

namespace velto::dispatch {
class CommandSet;
}

namespace velto::system::screens {

void register_screens_commands(dispatch::CommandSet& commands);

}  // namespace velto::system::screens
