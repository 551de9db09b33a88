#include "storage/commands.hpp"

#include "core/app.hpp"
#include "core/error.hpp"
#include "core/text.hpp"
#include "dispatch/args.hpp"
#include "storage/scheduler_import.hpp"
#include "storage/settings.hpp"
#include "storage/util.hpp"
#include "storage/variables.hpp"

namespace velto::storage {

namespace {

using dispatch::Args;
using dispatch::CommandContext;
using dispatch::Kind;
using dispatch::Reply;
using nlohmann::ordered_json;

Reply text_error(const std::string& text) { return std::unexpected(ordered_json(text)); }
Reply command_error(const CommandError& e) { return std::unexpected(ordered_json(e.to_json())); }

}  // namespace

Status apply_is_enabled_migration(App& app) {
    auto pool = get_db_pool(app);
    if (!pool) return std::unexpected(pool.error());
    auto rows = (*pool)->query("PRAGMA table_info(macros)");
    if (!rows) return std::unexpected(rows.error());
    for (const auto& r : *rows) {
        auto name = r.text("name");
        if (name && *name == "is_enabled") return {};
    }
    return (*pool)->execute("ALTER TABLE macros ADD COLUMN is_enabled BOOLEAN NOT NULL DEFAULT TRUE");
}

void register_storage_commands(dispatch::Registry& registry) {
    registry.add("init_database", Kind::Async, [](const nlohmann::json&, CommandContext& ctx) -> Reply {
        if (auto r = init_database(ctx.app); !r) return text_error(r.error());
        return ordered_json(nullptr);
    });

    registry.add("apply_is_enabled_migration", Kind::Async, [](const nlohmann::json&, CommandContext& ctx) -> Reply {
        if (auto r = apply_is_enabled_migration(ctx.app); !r) return text_error(r.error());
        return ordered_json(nullptr);
    });

    registry.add("get_database_path", Kind::Async, [](const nlohmann::json&, CommandContext& ctx) -> Reply {
        return ordered_json(make_valid_utf8(determine_db_path(ctx.app).string()));
    });

    registry.add("check_legacy_data_exists", Kind::Async,
                 [](const nlohmann::json&, CommandContext&) -> Reply { return ordered_json(true); });

    registry.add("migrate_settings_from_localstorage", Kind::Async,
                 [](const nlohmann::json& json, CommandContext& ctx) -> Reply {
                     Args a(json, "migrate_settings_from_localstorage");
                     VELTO_ARG(legacy, a.get<std::string>("legacySettings"));
                     auto r = settings::migrate_settings_from_localstorage(ctx.app, legacy);
                     if (!r) return command_error(r.error());
                     return ordered_json(*r);
                 });

    registry.add("migrate_scheduler_data", Kind::Async, [](const nlohmann::json& json, CommandContext& ctx) -> Reply {
        Args a(json, "migrate_scheduler_data");
        VELTO_ARG(state, a.get<std::string>("legacySchedulerState"));
        VELTO_ARG(history, a.get<std::string>("legacyExecutionHistory"));
        auto r = scheduler_import::migrate_scheduler_data(ctx.app, state, history);
        if (!r) return text_error(r.error());
        return ordered_json(*r);
    });

    registry.add("get_setting", Kind::Async, [](const nlohmann::json& json, CommandContext& ctx) -> Reply {
        Args a(json, "get_setting");
        VELTO_ARG(key, a.get<std::string>("key"));
        auto r = settings::get_setting(ctx.app, key);
        if (!r) return command_error(r.error());
        return *r ? ordered_json(**r) : ordered_json(nullptr);
    });

    registry.add("set_setting", Kind::Async, [](const nlohmann::json& json, CommandContext& ctx) -> Reply {
        Args a(json, "set_setting");
        VELTO_ARG(key, a.get<std::string>("key"));
        VELTO_ARG(value, a.get<std::string>("value"));
        if (auto r = settings::set_setting(ctx.app, key, value); !r) return command_error(r.error());
        return ordered_json(nullptr);
    });

    registry.add("get_all_settings", Kind::Async, [](const nlohmann::json&, CommandContext& ctx) -> Reply {
        auto r = settings::get_all_settings(ctx.app);
        if (!r) return command_error(r.error());
        ordered_json out = ordered_json::object();
        for (const auto& [k, v] : *r) out[k] = v;
        return out;
    });

    registry.add("get_all_global_variables", Kind::Async, [](const nlohmann::json&, CommandContext& ctx) -> Reply {
        auto r = variables::get_all_global_variables(ctx.app);
        if (!r) return command_error(r.error());
        ordered_json out = ordered_json::array();
        for (const auto& v : *r) out.push_back(variables::to_json(v));
        return out;
    });

    registry.add("create_global_variable", Kind::Async, [](const nlohmann::json& json, CommandContext& ctx) -> Reply {
        Args a(json, "create_global_variable");
        VELTO_ARG(name, a.get<std::string>("name"));
        VELTO_ARG(value, a.get<std::string>("value"));
        auto r = variables::create_global_variable(ctx.app, name, value);
        if (!r) return command_error(r.error());
        return variables::to_json(*r);
    });

    registry.add("update_global_variable", Kind::Async, [](const nlohmann::json& json, CommandContext& ctx) -> Reply {
        Args a(json, "update_global_variable");
        VELTO_ARG(id, a.get<std::string>("id"));
        VELTO_ARG(name, a.get<std::string>("name"));
        VELTO_ARG(value, a.get<std::string>("value"));
        if (auto r = variables::update_global_variable(ctx.app, id, name, value); !r) return command_error(r.error());
        return ordered_json(nullptr);
    });

    registry.add("delete_global_variable", Kind::Async, [](const nlohmann::json& json, CommandContext& ctx) -> Reply {
        Args a(json, "delete_global_variable");
        VELTO_ARG(id, a.get<std::string>("id"));
        if (auto r = variables::delete_global_variable(ctx.app, id); !r) return command_error(r.error());
        return ordered_json(nullptr);
    });
}

}  // namespace velto::storage
