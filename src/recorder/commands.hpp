#pragma once
// The recorder's commands: start and stop a recording, ask it to stop, save or discard the
// pending recording, and the banner notices of the page.

namespace velto::dispatch {
class CommandSet;
}

namespace velto::recorder {

void register_recorder_commands(dispatch::CommandSet& commands);

}  // namespace velto::recorder
