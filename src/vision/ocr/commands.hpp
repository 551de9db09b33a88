#pragma once
// The text-recognition commands.

#include <chrono>
#include <expected>
#include <filesystem>
#include <string>

#include "dispatch/registry.hpp"
#include "vision/ocr/tesseract.hpp"

namespace velto::core {
class App;
}
namespace velto::storage {
class AppDatabase;
}
namespace velto::dispatch {
struct CommandContext;
}

namespace velto::vision::ocr {

// This machine's setup with the user's language folder, "tessdata" of the application-data
// folder.
OcrSetup setup_for(const core::App& app);
// The same with the time limit of a recognition from the settings.
OcrSetup setup_for(dispatch::CommandContext& ctx);

// The setting kTimeLimitSetting: seconds, a decimal number above 0 (up to a day); absent or
// anything else is kDefaultTimeLimit (the latter logged).
std::chrono::milliseconds time_limit_setting(storage::AppDatabase& database);

void register_ocr_commands(dispatch::CommandSet& commands);

}  // namespace velto::vision::ocr
