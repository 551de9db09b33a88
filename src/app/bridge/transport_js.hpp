#pragma once

#include <string_view>

namespace velto::app::bridge {

// The text of transport.js, as the build read it.
extern const std::string_view kTransportProgram;

}  // namespace velto::app::bridge
