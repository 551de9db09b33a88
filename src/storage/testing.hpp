#pragma once
// For tests only: the process-wide pool is otherwise set once for the life of the
// process, which would tie every test of one executable to the first test's folder.

namespace velto::storage::testing {

// Drops the process-wide pool, so the next get_db_pool starts again from the location.
// Handles already given out stay valid. Call only while no other thread asks for a pool.
void reset_db_pool();

}  // namespace velto::storage::testing
