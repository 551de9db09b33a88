// The plugins the program's services serve: "store" (store files) and "dialog" (native
// dialogs). Their rows hand the call to the route the program set for the plugin.

#include "app/bridge/store_operations.hpp"
#include "app/shell/plugin_call.hpp"

namespace velto::app::shell {

namespace {

// The store's files are read and written wherever its route puts the work; it answers
// when done.
constexpr auto kStoreOperationRows = [] {
    std::array<bridge::Operation, bridge::kStoreOperations.size()> rows{};
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = {bridge::kStoreOperations[i], run_route};
    return rows;
}();

// A dialog is modal: it runs on the UI thread, after the message handler has returned.
constexpr bridge::Operation kDialogOperations[] = {
    {"ask", run_route_later},  {"confirm", run_route_later}, {"message", run_route_later},
    {"open", run_route_later}, {"save", run_route_later},
};

}  // namespace

constexpr bridge::Plugin kStorePlugin{"store", kStoreOperationRows};
constexpr bridge::Plugin kDialogPlugin{"dialog", kDialogOperations};

}  // namespace velto::app::shell
