/*
 * One mutex guards one process-wide list of window ids: shown and hidden edit it, and on_screen
 * hands out a copy, so callers iterate without the lock.
 */
#include "platform/own_windows.hpp"

#include <algorithm>
#include <mutex>

namespace velto::platform::own_windows {
namespace {

std::mutex& guard() {
    static std::mutex m;
    return m;
}
std::vector<WindowId>& ids() {
    static std::vector<WindowId> list;
    return list;
}

}  // namespace

void shown(WindowId id) {
    std::lock_guard lock(guard());
    // Zero and ids already listed are skipped, so one hidden() removes a window.
    if (id != 0 && std::find(ids().begin(), ids().end(), id) == ids().end()) ids().push_back(id);
}

void hidden(WindowId id) {
    std::lock_guard lock(guard());
    std::erase(ids(), id);
}

std::vector<WindowId> on_screen() {
    std::lock_guard lock(guard());
    return ids();
}

}  // namespace velto::platform::own_windows
