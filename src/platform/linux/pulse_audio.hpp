#pragma once
// The default sink of the PulseAudio (or PipeWire-Pulse) server named by the usual client
// configuration (PULSE_SERVER, client.conf). A server is never started for us.

#include <chrono>
#include <memory>

#include "platform/audio.hpp"

namespace velto::platform::linux {

// `deadline` bounds each call, connection included.
std::unique_ptr<Audio> create_pulse_audio(std::chrono::milliseconds deadline = std::chrono::milliseconds(2000));

}  // namespace velto::platform::linux
