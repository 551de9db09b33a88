/*
 * Carries out power commands by passing them to the platform's power backend and turning its
 * failures into application errors. execute_system_command sends sleeping and hibernating through
 * suspend once; the other categories go to perform_once in a loop that ends at the first failure.
 * For everything but locking, enable_privilege comes before the backend is asked.
 */
#include "system/power/power.hpp"

#include <fmt/format.h>
#include <chrono>
#include <optional>
#include <thread>

#include "core/logging.hpp"
#include "core/os.hpp"
#include "platform/platform.hpp"
#include "platform/power.hpp"

namespace velto::system::power {

namespace {

using platform::PowerAction;
using platform::PowerFailure;

core::AppError command_error(std::string command, std::string reason) {
    return core::SystemError{core::system_error::CommandExecution{std::move(command), std::move(reason)}};
}

// The failure as a user reads it.
std::string display_text(const PowerFailure& f) {
    // Without a name the message stands alone, which avoids empty parentheses after it.
    if (f.name.empty()) return f.message;
    return fmt::format("{} ({})", f.message, f.name);
}

// The failure with every field, for the texts that report it whole.
std::string debug_text(const PowerFailure& f) {
    auto quoted = [](const std::string& s) {
        std::string out = "\"";
        for (char c : s) {
            // Quotes and backslashes get a backslash, so a message like say "x" cannot seem to end
            // early. Other characters pass unchanged, line breaks included.
            if (c == '"' || c == '\\') out += '\\';
            out += c;
        }
        return out + "\"";
    };
    return fmt::format("Error {{ name: {}, message: {} }}", quoted(f.name), quoted(f.message));
}

PowerFailure no_login_manager() { return PowerFailure{"", "The login manager cannot be reached"}; }

std::expected<void, PowerFailure> perform(const PowerHands& hands, PowerAction action) {
    // The one check for a missing backend: a null pointer becomes an ordinary failure here, so the
    // callers handle both cases alike.
    if (hands.power == nullptr) return std::unexpected(no_login_manager());
    return hands.power->perform(action);
}

// Sleeping or hibernating: once, whatever the count.
std::expected<void, core::AppError> suspend(const PowerHands& hands, PowerAction action, const char* command) {
    if (auto privilege = enable_privilege(); !privilege) return privilege;
    if (auto done = perform(hands, action); !done) {
        // The backend's reason is kept in the log only, and the returned error just names the
        // command. perform_once does the reverse and puts the reason into its error.
        core::Logger::log(core::LogCategory::Error, fmt::format("{} refused: {}", command, display_text(done.error())));
        return std::unexpected(command_error(command, fmt::format("Failed to execute {}", command)));
    }
    return {};
}

// How a repeatable category is performed. `command` is the name used in error texts and points to
// a string literal, so it needs no owner.
struct Repeated {
    PowerAction action;
    const char* command;
    bool needs_privilege;
};

// Matches the exact text; for anything else, such as "Lock", the empty result becomes an
// invalid-parameter error in perform_once.
std::optional<Repeated> repeated_of(const std::string& category) {
    if (category == "lock") return Repeated{PowerAction::LockSession, "lock", false};
    if (category == "logout") return Repeated{PowerAction::EndSession, "logout", true};
    if (category == "restart") return Repeated{PowerAction::Reboot, "restart", true};
    if (category == "shutdown") return Repeated{PowerAction::PowerOff, "shutdown", true};
    return std::nullopt;
}

std::expected<void, core::AppError> perform_once(const PowerHands& hands, const std::string& category) {
    auto step = repeated_of(category);
    if (!step) return std::unexpected(core::AppError::invalid_parameter("category", category, "Unsupported system command"));
    if (step->needs_privilege) {
        if (auto privilege = enable_privilege(); !privilege) return privilege;
    }
    auto done = perform(hands, step->action);
    if (done) return {};
    // Locking reports the failure in its readable form, "message (name)". The others report every
    // field, as in: Failed to execute restart: Error { name: "n", message: "m" }.
    if (step->action == PowerAction::LockSession)
        return std::unexpected(
            command_error("lock", fmt::format("Failed to lock workstation: {}", display_text(done.error()))));
    return std::unexpected(
        command_error(step->command, fmt::format("Failed to execute {}: {}", step->command, debug_text(done.error()))));
}

}  // namespace

void PowerHands::pause(std::uint32_t ms) const {
    // Calling an empty std::function would throw, so the real sleep takes its place.
    if (sleep_ms) sleep_ms(ms);
    else std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

PowerHands hands_of(platform::Platform* platform, std::function<void(std::uint32_t)> sleep_ms) {
    PowerHands hands;
    // The pointer is borrowed, so the platform must outlive the hands. A null platform leaves
    // `power` null, and each action then fails with the login manager message.
    if (platform != nullptr) hands.power = platform->power.get();
    hands.sleep_ms = std::move(sleep_ms);
    return hands;
}

std::expected<void, core::AppError> enable_privilege() { return {}; }

std::expected<core::CommandResponse, core::AppError> execute_system_command(const SystemCommandParameters& request,
                                                                            const PowerHands& hands) {
    auto success = [&] {
        return core::CommandResponse::make_success(
            core::ActionType::SystemCommand, fmt::format("System command '{}' executed successfully on {}", request.category,
                                                         core::os_detection::to_string(core::os_detection::kBuildOs)));
    };
    if (request.category == "hibernate") {
        if (auto done = suspend(hands, PowerAction::Hibernate, "hibernate"); !done)
            return std::unexpected(std::move(done.error()));
        return success();
    }
    if (request.category == "sleepAction") {
        // Errors and the log call this command "sleep", while the success text repeats the
        // category as requested, "sleepAction".
        if (auto done = suspend(hands, PowerAction::Suspend, "sleep"); !done)
            return std::unexpected(std::move(done.error()));
        return success();
    }
    for (std::uint32_t i = 0; i < request.repeat_count; ++i) {
        // Pauses only between two performances: a count of 3 waits twice, 200 ms in all. With a
        // count of 0 nothing is performed.
        if (i > 0) hands.pause(100);
        // A failure drops the remaining repetitions; those already performed are not undone.
        if (auto done = perform_once(hands, request.category); !done) return std::unexpected(std::move(done.error()));
    }
    return success();
}

}  // namespace velto::system::power
