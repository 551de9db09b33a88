/*
 * Works out the program's data and cache folders from environment values, makes private folders,
 * and finds the page module beside the running program. The environment comes in as a lookup
 * function, so both folder getters apply one set of rules to whatever source the caller passes.
 * They only compute a path; creating it is a separate call.
 */
#include "app/shell/paths.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "core/files.hpp"

namespace velto::app::shell {

namespace {

std::expected<std::filesystem::path, std::string> xdg_dir(const EnvLookup& env, const char* variable,
                                                          const char* home_fallback) {
    if (auto value = env(variable); value && !value->empty() && std::filesystem::path(*value).is_absolute())
        return std::filesystem::path(*value) / "com.velto.app";
    std::string home;
    // An unset or empty HOME falls back to the user's password entry. A relative HOME does not: it
    // ends in the error below.
    if (auto h = env("HOME"); h && !h->empty()) {
        home = *h;
    } else if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir) {
        home = pw->pw_dir;
    }
    if (home.empty() || !std::filesystem::path(home).is_absolute())
        return std::unexpected(std::string("the home folder is unknown (HOME is not set)"));
    // With HOME=/home/u and ".cache" this gives /home/u/.cache/com.velto.app.
    return std::filesystem::path(home) / home_fallback / "com.velto.app";
}

}  // namespace

EnvLookup process_environment() {
    return [](const char* name) -> std::optional<std::string> {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
}

std::expected<std::filesystem::path, std::string> app_data_dir_from(const EnvLookup& env) {
    return xdg_dir(env, "XDG_DATA_HOME", ".local/share");
}

std::expected<std::filesystem::path, std::string> app_cache_dir_from(const EnvLookup& env) {
    return xdg_dir(env, "XDG_CACHE_HOME", ".cache");
}

std::expected<void, std::string> make_private_folder(const std::filesystem::path& dir) {
    if (auto made = core::files::ensure_private_dir(dir); !made)
        return std::unexpected("Cannot create the folder " + dir.string() + ": " + made.error().message());
    return {};
}

std::filesystem::path page_module_dir() {
    auto exe = core::files::running_executable();
    if (!exe) return {};
    auto dir = exe->parent_path() / "page-module";
    // With an error_code, a failed lookup counts as no module instead of throwing.
    std::error_code error;
    if (!std::filesystem::is_regular_file(dir / "libvelto_page_module.so", error)) return {};
    return dir;
}

}  // namespace velto::app::shell
