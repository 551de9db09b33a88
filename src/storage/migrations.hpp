#pragma once
// The embedded schema: an ordered list of forward-only migrations, each recorded in a
// ledger table with the SHA-384 digest of its exact text. A released migration's text
// never changes (not even whitespace): a recorded digest that differs refuses the file.

#include <cstdint>
#include <span>
#include <string_view>

#include "storage/database.hpp"
#include "storage/sha384.hpp"

namespace velto::storage {

struct Migration {
    std::int64_t version;  // YYYYMMDD, ascending, unique
    std::string_view description;
    std::string_view sql;  // one or more statements, run in order as one batch
};

inline constexpr std::string_view kLedgerTable = "_velto_migrations";

// The list, in ascending version order.
std::span<const Migration> migrations();

// Brings the schema up to date on one connection of the pool: one transaction per
// migration (statements and ledger row together). Fails with the exact texts
// "while executing migration {v}: {e}", "while executing migrations: {e}",
// "migration {v} was previously applied but is missing in the resolved migrations",
// "migration {v} was previously applied but has been modified" and
// "migration {v} is partially applied; fix and remove row from `{ledger}` table".
Status run_migrations(Pool& pool);
// The same over a list of one's own (for tests of the ledger rules).
Status run_migrations(Connection& conn, std::span<const Migration> list);

}  // namespace velto::storage
