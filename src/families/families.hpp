#pragma once
// The one list of the program's command families, free of any window toolkit so that the
// tests of the families read the same list as the program's start-up. A new family adds
// its registration to families.cpp and its library to this folder's CMakeLists.txt; the
// shell adds only the families that need its windows (window commands, app lifecycle).

#include "support/support_commands.hpp"

namespace velto::dispatch {
class CommandSet;
}
namespace velto::engine {
class Catalogue;
}

namespace velto::families {

// Every family that needs no window registers its own rows; a row no family registers
// stays "not available yet". `support_facts` are the shell's answers for the diagnostic
// report (none in tests).
void register_command_families(dispatch::CommandSet& commands, support::SupportShellFacts support_facts = {});

// What the families add to the program's catalogue: every action family's arm, and the
// graph runners that stored and called graph macros are handed to.
void equip_catalogue(engine::Catalogue& catalogue);

}  // namespace velto::families
