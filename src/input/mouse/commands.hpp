#pragma once
// The mouse commands of the page transport: clicks, movement and the pointer's position.
// Each answers its operation's result; a failure is also logged.

namespace velto::dispatch {
class CommandSet;
}

namespace velto::input::mouse {

void register_mouse_commands(dispatch::CommandSet& commands);

}  // namespace velto::input::mouse
