// Builds without the desktop shell have no toolkit, hence no tray.
#include "platform/tray.hpp"

namespace velto::platform {

TrayResult create_tray(TrayOptions) { return std::unexpected(std::string("This build has no tray")); }

}  // namespace velto::platform
