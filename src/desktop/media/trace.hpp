#pragma once
// The progress lines of the notification and media commands and of the sound player:
// standard output only, each line written whole beside the logger's, never into the log file.

#include <string_view>

#include "core/logging.hpp"

namespace velto::desktop::media {

inline void trace(std::string_view line) { core::logging::write_trace_line(line); }

}  // namespace velto::desktop::media
