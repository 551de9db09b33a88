#pragma once
// Internal faults ("panics"): whatever escapes a thread, task, callback or command entry is
// reported here — a standard-error report, an ERROR log line "[panic] …" and, once the
// application handle is registered, the event "backend-error" to the page.

#include <atomic>
#include <exception>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "core/error.hpp"

namespace velto::core {
class App;

namespace diagnostics {

inline constexpr std::string_view kBackendErrorEvent = "backend-error";

struct BackendErrorEvent {
    ErrorCategory category = ErrorCategory::Panic;
    std::string message;
    // {"category": "panic", "message": …}
    nlohmann::ordered_json to_json() const;
};

// "message (file:line)" for a Panic, what() for other standard exceptions, "unknown panic"
// for anything else.
std::string panic_message(std::exception_ptr error);

// The reporting itself, with its own once-set application handle.
class PanicReporter {
public:
    // The first call wins; later calls leave the first handle.
    void register_app(App& app);
    App* app() const { return app_.load(std::memory_order_acquire); }
    // Reports the fault and returns its message (without the "[panic]" prefix).
    std::string report(std::exception_ptr error);

private:
    std::atomic<App*> app_{nullptr};
};

// The process's reporter, used by everything below.
PanicReporter& process_reporter();

// Makes std::terminate report through the reporter before the previous handler runs.
// Later calls do nothing.
void install_panic_hook();
void register_app_handle(App& app);
std::string report_panic(std::exception_ptr error);

// Runs f and reports anything it throws; nothing escapes.
template <class F>
void run_guarded(F&& f) noexcept {
    try {
        std::forward<F>(f)();
    } catch (...) {
        try {
            report_panic(std::current_exception());
        } catch (...) {
        }
    }
}

// Wraps a callable so that every call of it runs guarded: for thread, task and callback
// entries.
template <class F>
auto guard(F f) {
    return [f = std::move(f)](auto&&... args) mutable noexcept {
        run_guarded([&] { f(std::forward<decltype(args)>(args)...); });
    };
}

}  // namespace diagnostics
}  // namespace velto::core
