#pragma once
// The template search as the rest of the program sees it: encoded template bytes against a
// picture in memory, with no OpenCV type in sight. The program itself takes it from the
// matching module, loaded at the first search (module_loader.cpp), so that OpenCV and what
// it links are not mapped into a process that never searches; tests and benchmarks link
// the matching in directly (template_search.cpp).
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "platform/screen_capture.hpp"

namespace velto::vision::matching {

struct TemplateMatch {
    double confidence = 0.0;  // best score, in [0, 1]
    std::int32_t x = 0;       // centre of the best match, screenshot pixels
    std::int32_t y = 0;
    bool found = false;
};

// ImageProcessor::find_image_in_memory on a BGRA or BGR picture; the texts are its own.
std::expected<TemplateMatch, std::string> find_template(std::span<const std::uint8_t> template_bytes,
                                                        const platform::ScreenImage& screenshot, double confidence,
                                                        std::string_view method);

// What the matching module hands out (matching_module.cpp): its one entry, by which name
// the loader asks for it, and the version both sides must agree on.
struct ModuleEntry {
    std::uint32_t version;
    std::expected<TemplateMatch, std::string> (*find_template)(std::span<const std::uint8_t> template_bytes,
                                                               const platform::ScreenImage& screenshot, double confidence,
                                                               std::string_view method);
};
inline constexpr std::uint32_t kModuleVersion = 1;
inline constexpr const char* kModuleEntryName = "velto_matching_module";
inline constexpr const char* kModuleFolder = "matching-module";
inline constexpr const char* kModuleFile = "libvelto_matching.so";

}  // namespace velto::vision::matching
