#pragma once
// What command bodies, the panic hook and background threads may ask of the running
// application. The desktop shell implements it; unit tests use a fake.

#include <expected>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace velto::core {

class App {
public:
    virtual ~App() = default;

    // Deliver an event to every view (emit) or to the view of one window label (emit_to).
    // Callable from any thread; delivery happens on the UI thread. An error text when the
    // event cannot be handed over (no such window for emit_to, the shell is gone).
    virtual std::expected<void, std::string> emit(std::string_view event, const nlohmann::ordered_json& payload) = 0;
    virtual std::expected<void, std::string> emit_to(std::string_view label, std::string_view event,
                                                     const nlohmann::ordered_json& payload) = 0;

    // The per-user application-data folder ($XDG_DATA_HOME/com.velto.app); an error text
    // when it cannot be resolved. The folder is not created here.
    virtual std::expected<std::filesystem::path, std::string> app_data_dir() const = 0;

    // Runs fn on the UI thread and waits for it (inline when already there).
    virtual void run_on_ui(const std::function<void()>& fn) = 0;

    // Ends the process with this exit code after flushing the log.
    [[noreturn]] virtual void exit(int code) = 0;
};

}  // namespace velto::core
