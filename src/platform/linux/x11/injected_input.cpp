#include "platform/linux/x11/injected_input.hpp"

#include <algorithm>
#include <deque>
#include <mutex>

namespace velto::platform::linux::x11 {

namespace {

struct Sent {
    InjectedKind kind;
    unsigned code;
    std::chrono::steady_clock::time_point at;
};

// The input layer and the capture live in one process but on different connections: the
// log is the one thing they share, so it is process-wide.
struct Log {
    std::mutex mutex;
    std::deque<Sent> sent;

    void prune(std::chrono::steady_clock::time_point now) {
        while (!sent.empty() && now - sent.front().at > kInjectedWindow) sent.pop_front();
    }
};

Log& log() {
    static Log* instance = new Log;  // never destroyed: threads may use it while the process ends
    return *instance;
}

// A macro typing fast sends far fewer events than this in 100 ms.
constexpr std::size_t kMostKept = 4096;

}  // namespace

void note_injected(InjectedKind kind, unsigned code) {
    Log& l = log();
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(l.mutex);
    l.prune(now);
    if (l.sent.size() == kMostKept) l.sent.pop_front();
    l.sent.push_back({kind, code, now});
}

bool take_injected(InjectedKind kind, unsigned code) {
    Log& l = log();
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(l.mutex);
    l.prune(now);
    auto it = std::ranges::find_if(l.sent, [&](const Sent& s) { return s.kind == kind && s.code == code; });
    if (it == l.sent.end()) return false;
    l.sent.erase(it);
    return true;
}

}  // namespace velto::platform::linux::x11
