#pragma once
// The text click's command (a row of the mouse family).

#include <expected>

#include "core/error.hpp"
#include "dispatch/registry.hpp"
#include "vision/ocr_click/ocr_click.hpp"

namespace velto::platform {
struct Platform;
}

namespace velto::vision::ocr_click {

// The platform's screen, the language folders of `ocr` and this user's private temporary
// folder.
std::expected<TextClickSetup, core::AppError> text_click_setup(platform::Platform* platform, ocr::OcrSetup ocr);

void register_ocr_click_commands(dispatch::CommandSet& commands);

}  // namespace velto::vision::ocr_click
