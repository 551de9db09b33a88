#include "macros/commands.hpp"

#include "dispatch/args.hpp"
#include "macros/export_import.hpp"
#include "macros/repository.hpp"
#include "macros/stored_json.hpp"

namespace velto::macros {

namespace {

using dispatch::Args;
using dispatch::CommandContext;
using dispatch::Kind;
using dispatch::Reply;
using nlohmann::json;
using nlohmann::ordered_json;

namespace repo = macro_repository;
namespace io = macro_import_export;

Reply error_reply(const CommandError& e) { return std::unexpected(ordered_json(e.to_json())); }

template <class T, class ToJson>
Reply answer(const std::expected<T, CommandError>& r, ToJson&& to_json) {
    if (!r) return error_reply(r.error());
    return to_json(*r);
}

Reply answer(const std::expected<void, CommandError>& r) {
    if (!r) return error_reply(r.error());
    return ordered_json(nullptr);
}

// A text that could not be read back is refused before anything is written.
Reply refused(const std::string& text) { return error_reply(CommandError::from_text(text)); }

Reply answer_text(const std::expected<std::string, CommandError>& r) {
    return answer(r, [](const std::string& s) { return ordered_json(s); });
}

}  // namespace

void register_macro_commands(dispatch::Registry& registry) {
    registry.add("create_macro", Kind::Async, [](const json& args, CommandContext& ctx) -> Reply {
        Args a(args, "create_macro");
        VELTO_ARG(macro, a.get<macro_models::Macro>("macroData"));
        if (auto e = macro_models::stored_json_error(macro)) return refused(*e);
        return answer_text(repo::create_macro(ctx.app, macro));
    });

    registry.add("update_macro", Kind::Async, [](const json& args, CommandContext& ctx) -> Reply {
        Args a(args, "update_macro");
        VELTO_ARG(macro, a.get<macro_models::Macro>("macroData"));
        if (auto e = macro_models::stored_json_error(macro)) return refused(*e);
        return answer(repo::update_macro(ctx.app, macro));
    });

    registry.add("delete_macro", Kind::Async, [](const json& args, CommandContext& ctx) -> Reply {
        Args a(args, "delete_macro");
        VELTO_ARG(macro_id, a.get<std::string>("macroId"));
        return answer(repo::delete_macro(ctx.app, macro_id));
    });

    registry.add("duplicate_macro", Kind::Async, [](const json& args, CommandContext& ctx) -> Reply {
        Args a(args, "duplicate_macro");
        VELTO_ARG(macro_id, a.get<std::string>("macroId"));
        VELTO_ARG(name, a.get<std::string>("duplicateName"));
        return answer_text(repo::duplicate_macro(ctx.app, macro_id, name));
    });

    registry.add("get_all_macros", Kind::Async, [](const json&, CommandContext& ctx) -> Reply {
        return answer(repo::get_all_macros(ctx.app), [](const auto& list) { return macro_models::to_json(list); });
    });

    registry.add("get_macro_with_actions", Kind::Async, [](const json& args, CommandContext& ctx) -> Reply {
        Args a(args, "get_macro_with_actions");
        VELTO_ARG(macro_id, a.get<std::string>("macroId"));
        return answer(repo::get_macro_with_actions(ctx.app, macro_id),
                      [](const auto& m) { return macro_models::to_json(m); });
    });

    registry.add("update_macro_shortcut", Kind::Async, [](const json& args, CommandContext& ctx) -> Reply {
        Args a(args, "update_macro_shortcut");
        VELTO_ARG(params, a.get<repo::UpdateShortcutParams>("params"));
        return answer(repo::update_macro_shortcut(ctx.app, params));
    });

    registry.add("update_macro_icon", Kind::Async, [](const json& args, CommandContext& ctx) -> Reply {
        Args a(args, "update_macro_icon");
        VELTO_ARG(macro_id, a.get<std::string>("macroId"));
        VELTO_ARG(icon_name, a.get<std::string>("iconName"));
        VELTO_ARG(icon_color, a.get<std::string>("iconColor"));
        return answer(repo::update_macro_icon(ctx.app, macro_id, icon_name, icon_color));
    });

    registry.add("save_macro_actions", Kind::Async, [](const json& args, CommandContext& ctx) -> Reply {
        Args a(args, "save_macro_actions");
        VELTO_ARG(macro_id, a.get<std::string>("macroId"));
        VELTO_ARG(actions, a.get<std::vector<macro_models::MacroAction>>("actions"));
        if (auto e = macro_models::stored_json_error(actions)) return refused(*e);
        return answer(repo::save_macro_actions(ctx.app, macro_id, actions));
    });

    registry.add("save_macro_with_actions", Kind::Async, [](const json& args, CommandContext& ctx) -> Reply {
        Args a(args, "save_macro_with_actions");
        VELTO_ARG(macro, a.get<macro_models::Macro>("macroData"));
        VELTO_ARG(actions, a.get<std::vector<macro_models::MacroAction>>("actions"));
        if (auto e = macro_models::stored_json_error(macro)) return refused(*e);
        if (auto e = macro_models::stored_json_error(actions)) return refused(*e);
        return answer_text(repo::save_macro_with_actions(ctx.app, macro, actions));
    });

    registry.add("export_macro_to_json", Kind::Async, [](const json& args, CommandContext& ctx) -> Reply {
        Args a(args, "export_macro_to_json");
        VELTO_ARG(macro_id, a.get<std::string>("macroId"));
        return answer_text(io::export_macro_to_json(ctx.app, macro_id));
    });

    registry.add("export_multiple_macros_to_json", Kind::Async, [](const json& args, CommandContext& ctx) -> Reply {
        Args a(args, "export_multiple_macros_to_json");
        VELTO_ARG(macro_ids, a.get<std::vector<std::string>>("macroIds"));
        return answer_text(io::export_multiple_macros_to_json(ctx.app, macro_ids));
    });

    registry.add("import_macro_from_json", Kind::Async, [](const json& args, CommandContext& ctx) -> Reply {
        Args a(args, "import_macro_from_json");
        VELTO_ARG(content, a.get<std::string>("jsonContent"));
        return answer_text(io::import_macro_from_json(ctx.app, content));
    });

    registry.add("import_multiple_macros_from_json", Kind::Async, [](const json& args, CommandContext& ctx) -> Reply {
        Args a(args, "import_multiple_macros_from_json");
        VELTO_ARG(content, a.get<std::string>("jsonContent"));
        return answer(io::import_multiple_macros_from_json(ctx.app, content),
                      [](const std::vector<std::string>& ids) { return ordered_json(ids); });
    });
}

}  // namespace velto::macros
