#pragma once
// The text-recognition commands.

#include <expected>
#include <filesystem>
#include <string>

#include "dispatch/registry.hpp"
#include "vision/ocr/tesseract.hpp"

namespace velto {
class App;
}

namespace velto::vision::ocr {

// This machine's setup with the user's language folder, "tessdata" of the application-data
// folder.
OcrSetup setup_for(const App& app);

void register_ocr_commands(dispatch::CommandSet& commands);

}  // namespace velto::vision::ocr
