#pragma once
// Loading the matching module (see template_search.hpp).
#include <expected>
#include <filesystem>
#include <string>

#include "vision/matching/template_search.hpp"

namespace velto::vision::matching {

// "matching-module/libvelto_matching.so" in the executable's folder; empty when the
// executable's own path cannot be read.
std::filesystem::path default_module_file();

// The entry of the module in `file`. A module that loads stays loaded for the process; one
// that does not (missing, unreadable, of another version) is an error text and is tried
// again at the next call.
std::expected<const ModuleEntry*, std::string> load_matching_module(const std::filesystem::path& file);

}  // namespace velto::vision::matching
