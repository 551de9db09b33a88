/*
 * Registers the command that puts a macro's launcher on the desktop. The handler packs its
 * arguments into a request, gathers the folders and the executable the launcher depends on, and
 * leaves the checks to create_desktop_shortcut; the caller gets the created path or an error text.
 */
#include "desktop/launchers/commands.hpp"

#include "core/app.hpp"
#include "core/files.hpp"
#include "desktop/launchers/desktop_shortcut.hpp"

namespace velto::desktop::launchers {

void register_launchers_commands(dispatch::CommandSet& commands) {
    dispatch::Registry registry = commands.registry(dispatch::Family::AppLifecycle);
    registry.add("create_macro_desktop_shortcut",
                 [](dispatch::CommandContext& ctx, const std::string& macro_id, const std::string& macro_name,
                    bool show_overlay, const std::optional<std::string>& icon_color,
                    const std::optional<std::string>& icon_glyph) -> std::expected<nlohmann::ordered_json, std::string> {
                     ShortcutRequest request{macro_id, macro_name, show_overlay, icon_color, icon_glyph};
                     // Failed lookups travel on as errors: without a desktop folder or executable
                     // nothing is made, without the data folder only the icon is left out.
                     ShortcutPlaces places{user_desktop_dir(), core::files::running_executable(), ctx.app.app_data_dir()};
                     auto link = create_desktop_shortcut(request, places);
                     if (!link) return std::unexpected(std::move(link.error()));
                     nlohmann::ordered_json result;
                     result["path"] = link->string();
                     return result;
                 });
}

}  // namespace velto::desktop::launchers
