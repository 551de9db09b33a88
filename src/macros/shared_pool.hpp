#pragma once
// The command forms of the storage operations: run on the application's shared pool, every
// failure text (the pool's own, or the operation's) becoming a classified CommandError.

#include <expected>
#include <type_traits>

#include "core/error.hpp"
#include "storage/app_database.hpp"
#include "storage/database.hpp"

namespace velto::macros {

template <class F>
auto on_shared_pool(storage::AppDatabase& database, F&& operation)
    -> std::expected<typename std::invoke_result_t<F, const storage::PoolHandle&>::value_type, core::CommandError> {
    using T = typename std::invoke_result_t<F, const storage::PoolHandle&>::value_type;
    auto pool = database.get_db_pool();
    if (!pool) return std::unexpected(core::CommandError::from_text(std::move(pool.error())));
    auto r = operation(static_cast<const storage::PoolHandle&>(*pool));
    if (!r) return std::unexpected(core::CommandError::from_text(std::move(r.error())));
    if constexpr (std::is_void_v<T>) return {};
    else return std::move(*r);
}

}  // namespace velto::macros
