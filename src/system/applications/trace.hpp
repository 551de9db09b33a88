#pragma once
// The console trace of the launch: one line each on standard output, beside the logger's
// lines and not in the log file.

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "core/logging.hpp"

namespace velto::system::applications {

using Trace = std::function<void(std::string_view line)>;

using core::logging::write_trace_line;

// A duration in the largest of s, ms, µs and ns that it reaches at least once (ns below
// that), with up to nine fractional digits and no trailing zeros: "1.2345ms", "2s", "0ns".
std::string format_duration(std::chrono::nanoseconds duration);

}  // namespace velto::system::applications
