/*
 * Turns an exception that nothing handled into text and passes it on, first to standard error,
 * then to the log, then to the page if an app handle is set. describe() is where an exception_ptr
 * is taken apart, so panic_message() and report() give the same message for the same fault. The
 * free functions share one process-wide PanicReporter, and the terminate handler set by
 * install_panic_hook() reports through it too.
 */
#include "core/panic.hpp"

#include <fmt/format.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <cerrno>
#include <mutex>
#include <stdexcept>

#include "core/app.hpp"
#include "core/logging.hpp"

namespace velto::core::diagnostics {

namespace {

// On Linux the thread id equals the process id only in the initial thread, so that thread is
// "main" whatever name was set on it.
std::string thread_name() {
    if (static_cast<pid_t>(::syscall(SYS_gettid)) == ::getpid()) return "main";
    char name[64] = {};
    if (pthread_getname_np(pthread_self(), name, sizeof name) == 0 && name[0] != '\0') return name;
    return "<unnamed>";
}

void write_stderr(const std::string& text) {
    std::string_view rest = text;
    // write() may accept only part of the text, so each round drops what was written and sends the
    // rest. An interrupted call is repeated; another error ends the output, and report() still
    // goes on to the log.
    while (!rest.empty()) {
        ssize_t n = ::write(STDERR_FILENO, rest.data(), rest.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
}

struct Described {
    std::string message;    // what the log line and the event carry
    std::string stderr_at;  // " at file:line" when the position is known
    std::string payload;
};

// A Panic "boom" raised at a.cpp:7 gives the message "boom (a.cpp:7)", stderr_at " at a.cpp:7" and
// the payload "boom". The null check comes first because std::rethrow_exception needs a non-null
// pointer.
Described describe(std::exception_ptr error) {
    if (!error) return {"unknown panic", "", "unknown panic"};
    try {
        std::rethrow_exception(error);
    } catch (const Panic& p) {
        return {fmt::format("{} ({}:{})", p.message(), p.file(), p.line()), fmt::format(" at {}:{}", p.file(), p.line()),
                p.message()};
    } catch (const std::exception& e) {
        return {e.what(), "", e.what()};
    } catch (...) {
        return {"unknown panic", "", "unknown panic"};
    }
}

std::terminate_handler g_previous_terminate = nullptr;

[[noreturn]] void on_terminate() {
    // Only the first entry reports. A later one, from another thread or from a fault during the
    // report itself, goes straight on to the previous handler instead of looping.
    static std::atomic<bool> entered{false};
    if (!entered.exchange(true)) {
        if (auto e = std::current_exception()) {
            report_panic(e);
        } else {
            report_panic(std::make_exception_ptr(std::runtime_error("terminate called without an active exception")));
        }
        logging::flush();
    }
    if (g_previous_terminate != nullptr) g_previous_terminate();
    // Reached when there was no previous handler or it returned; a terminate handler must not
    // return.
    std::abort();
}

}  // namespace

nlohmann::ordered_json BackendErrorEvent::to_json() const {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["category"] = std::string(category_name(category));
    j["message"] = message;
    return j;
}

std::string panic_message(std::exception_ptr error) { return describe(std::move(error)).message; }

void PanicReporter::register_app(App& app) {
    App* expected = nullptr;
    // The exchange succeeds only while app_ is null. Its release half pairs with the acquire load
    // in app(), so a thread that sees the pointer also sees the App as it was at registration.
    // Only the address is kept, so the App must outlive later reports.
    app_.compare_exchange_strong(expected, &app, std::memory_order_acq_rel);
}

std::string PanicReporter::report(std::exception_ptr error) {
    Described d = describe(std::move(error));
    // The standard-error report always comes before the log line.
    write_stderr(fmt::format("thread '{}' panicked{}:\n{}\n", thread_name(), d.stderr_at, d.payload));
    Logger::log(LogCategory::Error, "[panic] " + d.message);
    if (App* a = app()) {
        // A failed emit is only logged; reporting it as a panic would lead back here.
        try {
            auto sent = a->emit(kBackendErrorEvent, BackendErrorEvent{ErrorCategory::Panic, d.message}.to_json());
            if (!sent)
                Logger::log(LogCategory::Error, fmt::format("Failed to emit the backend error event: {}", sent.error()));
        } catch (const std::exception& e) {
            Logger::log(LogCategory::Error, fmt::format("Failed to emit the backend error event: {}", e.what()));
        }
    }
    return d.message;
}

PanicReporter& process_reporter() {
    static PanicReporter* reporter = new PanicReporter();  // never destroyed: any thread may panic at exit
    return *reporter;
}

void install_panic_hook() {
    static std::once_flag once;
    // Running this twice would save on_terminate as its own previous handler.
    std::call_once(once, [] { g_previous_terminate = std::set_terminate(on_terminate); });
}

void register_app_handle(App& app) { process_reporter().register_app(app); }

std::string report_panic(std::exception_ptr error) { return process_reporter().report(std::move(error)); }

}  // namespace velto::core::diagnostics
