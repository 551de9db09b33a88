#pragma once
// A shell over the tests' fixture page, its web and data folders in a folder of the test's.

#include <expected>
#include <filesystem>
#include <string>

#include "app/shell/shell.hpp"

namespace velto::app {

namespace assets {
const AssetTable& fixture_assets();
}  // namespace assets

// `data` must outlive the shell: the data folder is read from it when asked for.
inline shell::ShellOptions fixture_shell_options(const std::filesystem::path& data) {
    shell::ShellOptions options;
    options.assets = &assets::fixture_assets();
    options.web_data_dir = data / "webview";
    options.web_cache_dir = data / "cache";
    options.app_data_dir = [data]() -> std::expected<std::filesystem::path, std::string> { return data; };
    return options;
}

}  // namespace velto::app
