#pragma once

#include <string_view>

namespace velto::shell {

// The text of transport.js, as the build read it.
extern const std::string_view kTransportProgram;

}  // namespace velto::shell
