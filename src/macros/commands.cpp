/*
 * Binds the names of the macro commands to the functions that carry them out, in the Macros
 * family. Each body is a thin lambda that hands ctx.database and its arguments to the repository
 * or to export_import. Bodies that receive a Macro or a list of MacroAction first pass it through
 * refused, so bad stored JSON ends the command before the repository is called.
 * get_macro_with_actions is registered twice, as an ordinary body and as a streamed one that gives
 * way to the ordinary body by returning nullopt.
 */
#include "macros/commands.hpp"

#include "macros/export_import.hpp"
#include "macros/repository.hpp"
#include "macros/stored_json.hpp"

namespace velto::macros {

namespace {

using dispatch::CommandContext;
using dispatch::map_result;
using models::Macro;
using models::MacroAction;
using nlohmann::ordered_json;
using repository::CommandResult;

namespace repo = repository;
namespace io = export_import;

// A text that could not be read back is refused before anything is written.
std::optional<core::CommandError> refused(std::optional<std::string> stored_json_error) {
    // No error means nullopt, so callers can write "if (auto e = refused(...))" and return at once
    // when something is wrong.
    if (!stored_json_error) return std::nullopt;
    return core::CommandError::from_text(std::move(*stored_json_error));
}

}  // namespace

void register_macro_commands(dispatch::CommandSet& commands) {
    dispatch::Registry registry = commands.registry(dispatch::Family::Macros);

    // The return type is spelled out because the body returns two different types, an
    // std::unexpected and the repository's result; deduction would not compile. The other checked
    // bodies do the same.
    registry.add("create_macro", [](CommandContext& ctx, const Macro& macro) -> CommandResult<std::string> {
        if (auto e = refused(models::stored_json_error(macro))) return std::unexpected(std::move(*e));
        return repo::create_macro(ctx.database, macro);
    });

    registry.add("update_macro", [](CommandContext& ctx, const Macro& macro) -> CommandResult<void> {
        if (auto e = refused(models::stored_json_error(macro))) return std::unexpected(std::move(*e));
        return repo::update_macro(ctx.database, macro);
    });

    registry.add("delete_macro", [](CommandContext& ctx, const std::string& macro_id) {
        return repo::delete_macro(ctx.database, macro_id);
    });

    registry.add("duplicate_macro", [](CommandContext& ctx, const std::string& macro_id, const std::string& name) {
        return repo::duplicate_macro(ctx.database, macro_id, name);
    });

    registry.add("get_all_macros", [](CommandContext& ctx) {
        return map_result(repo::get_all_macros(ctx.database), [](const auto& list) { return models::to_json(list); });
    });

    registry.add("get_macro_with_actions", [](CommandContext& ctx, const std::string& macro_id) {
        // The macro that was read is not needed afterwards, so it is moved into to_json instead of
        // being copied with its actions.
        return map_result(repo::get_macro_with_actions(ctx.database, macro_id),
                          [](auto&& m) { return models::to_json(std::move(m)); });
    });

    // The same reply, its actions written out by the bridge straight from the rows read.
    registry.add_streamed("get_macro_with_actions",
                          [](const dispatch::Args& args,
                             CommandContext& ctx) -> std::optional<std::shared_ptr<const dispatch::StreamedReply>> {
                              // The streamed body gets the raw arguments and looks the id up by
                              // its key "macroId", while the ordinary body receives it as a typed
                              // parameter. If it can't be read, nullopt leaves the answer to the
                              // ordinary body.
                              auto macro_id = args.get<std::string>("macroId");
                              if (!macro_id) return std::nullopt;
                              // Uses a different repository call from the ordinary body, one that
                              // returns the actions as a table. When it fails, the ordinary body
                              // does its own lookup, so an unknown id is looked up twice.
                              auto m = repo::get_macro_with_action_table(ctx.database, *macro_id);
                              if (!m) return std::nullopt;  // the ordinary body answers the error
                              // m is local to this call, so both parts are moved into the reply,
                              // which is shared and read-only from then on.
                              return models::streamed_json(std::move(m->macro_info), std::move(m->actions));
                          });

    registry.add("update_macro_shortcut", [](CommandContext& ctx, const repo::UpdateShortcutParams& params) {
        return repo::update_macro_shortcut(ctx.database, params);
    });

    registry.add("update_macro_icon", [](CommandContext& ctx, const std::string& macro_id, const std::string& icon_name,
                                         const std::string& icon_color) {
        return repo::update_macro_icon(ctx.database, macro_id, icon_name, icon_color);
    });

    registry.add("save_macro_actions",
                 [](CommandContext& ctx, const std::string& macro_id,
                    const std::vector<MacroAction>& actions) -> CommandResult<void> {
                     // Stops before the repository call, so a refused list leaves the stored
                     // actions as they were.
                     if (auto e = refused(models::stored_json_error(actions))) return std::unexpected(std::move(*e));
                     return repo::save_macro_actions(ctx.database, macro_id, actions);
                 });

    registry.add(
        "save_macro_with_actions",
        [](CommandContext& ctx, const Macro& macro, const std::vector<MacroAction>& actions) -> CommandResult<std::string> {
            // Both checks come before the save, so a valid macro with a bad action list stores
            // nothing. If both are bad, the macro's error is the one reported.
            if (auto e = refused(models::stored_json_error(macro))) return std::unexpected(std::move(*e));
            if (auto e = refused(models::stored_json_error(actions))) return std::unexpected(std::move(*e));
            return repo::save_macro_with_actions(ctx.database, macro, actions);
        });

    registry.add("export_macro_to_json", [](CommandContext& ctx, const std::string& macro_id) {
        return io::export_macro_to_json(ctx.database, macro_id);
    });

    registry.add("export_multiple_macros_to_json", [](CommandContext& ctx, const std::vector<std::string>& macro_ids) {
        return io::export_multiple_macros_to_json(ctx.database, macro_ids);
    });

    // Takes raw text, so there is no Macro yet for refused to look at; judging the content is left
    // to the import function. The same holds for the import of several macros below.
    registry.add("import_macro_from_json", [](CommandContext& ctx, const std::string& content) {
        return io::import_macro_from_json(ctx.database, content);
    });

    registry.add("import_multiple_macros_from_json", [](CommandContext& ctx, const std::string& content) {
        return io::import_multiple_macros_from_json(ctx.database, content);
    });
}

}  // namespace velto::macros
