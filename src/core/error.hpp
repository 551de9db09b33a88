#pragma once
// The two shapes every failure takes: AppError (structured, from the lower layers) and
// CommandError (category + message, what most commands hand to the page).

#include <concepts>
#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <variant>

namespace velto::core {

enum class ErrorCategory : std::uint8_t {
    ElementNotFound,    // "element_not_found"
    Timeout,            // "timeout"
    PermissionDenied,   // "permission_denied"
    InvalidParameters,  // "invalid_parameters"
    SystemError,        // "system_error"
    Cancelled,          // "cancelled"
    Panic,              // "panic"
    Unknown,            // "unknown"
};

// The fixed text name of a category (also its JSON and stored form).
std::string_view category_name(ErrorCategory c);
// Exact, case-sensitive match of a text name; anything else is Unknown.
ErrorCategory category_from_name(std::string_view name);
// Category of a failure known only by its wording (English and French rules, in order).
ErrorCategory classify_by_message(std::string_view message);

void to_json(nlohmann::json& j, ErrorCategory c);
void to_json(nlohmann::ordered_json& j, ErrorCategory c);

// ---- AppError -------------------------------------------------------------------------

namespace input_error {
struct Mouse {
    std::int32_t x;
    std::int32_t y;
    std::string reason;
};
struct Keyboard {
    std::string key;
    std::string reason;
};
struct Combination {
    std::string combo;
    std::string step;
    std::string reason;
};
struct ScreenCapture {
    std::string reason;
};
struct InvalidParameter {
    std::string parameter;
    std::string value;
    std::string reason;
};
}  // namespace input_error
using InputError = std::variant<input_error::Mouse, input_error::Keyboard, input_error::Combination,
                                input_error::ScreenCapture, input_error::InvalidParameter>;

namespace system_error {
struct OsNotSupported {
    std::string os;
};
struct InputInit {
    std::string details;
};
struct Permission {
    std::string action;
    std::string details;
};
struct ScreenCapture {
    std::string reason;
};
struct CommandExecution {
    std::string command;
    std::string reason;
};
}  // namespace system_error
using SystemError = std::variant<system_error::OsNotSupported, system_error::InputInit, system_error::Permission,
                                 system_error::ScreenCapture, system_error::CommandExecution>;

namespace config_error {
struct InvalidCoordinates {
    std::int32_t x;
    std::int32_t y;
    std::string reason;
};
struct InvalidKey {
    std::string key;
    std::string reason;
};
}  // namespace config_error
using ConfigError = std::variant<config_error::InvalidCoordinates, config_error::InvalidKey>;

class AppError {
public:
    using Value = std::variant<InputError, SystemError, ConfigError>;

    AppError(InputError e) : value_(std::move(e)) {}
    AppError(SystemError e) : value_(std::move(e)) {}
    AppError(ConfigError e) : value_(std::move(e)) {}

    // Shorthands for the variants used most.
    static AppError input_init(std::string details) { return SystemError{system_error::InputInit{std::move(details)}}; }
    static AppError permission(std::string action, std::string details) {
        return SystemError{system_error::Permission{std::move(action), std::move(details)}};
    }
    static AppError invalid_parameter(std::string parameter, std::string value, std::string reason) {
        return InputError{input_error::InvalidParameter{std::move(parameter), std::move(value), std::move(reason)}};
    }

    const Value& value() const { return value_; }
    ErrorCategory category() const;
    // "Input Error: …", "System Error: …", "Config Error: …"
    std::string to_string() const;
    // The externally tagged object {"Family": {"Variant": {fields…}}}, keys sorted.
    nlohmann::json to_json() const;
    // Family(Variant { field: value, … }) for diagnostic log lines only.
    std::string diagnostic() const;

    bool operator==(const AppError&) const = default;

private:
    Value value_;
};

// ---- CommandError ---------------------------------------------------------------------

struct CommandError {
    ErrorCategory category = ErrorCategory::Unknown;
    std::string message;

    CommandError() = default;
    CommandError(ErrorCategory c, std::string m) : category(c), message(std::move(m)) {}
    // A text takes its category from classify_by_message.
    static CommandError from_text(std::string text);
    // message = full text form (with family prefix), category = AppError::category.
    static CommandError from_app_error(const AppError& e);

    // {"category": …, "message": …}
    nlohmann::json to_json() const;
    bool operator==(const CommandError&) const = default;
};

// ---- ErrorContext ---------------------------------------------------------------------
// Turn a failure that can be rendered as text into an AppError.
AppError with_context(std::string_view context, std::string_view failure);  // System InputInit "ctx: failure"
AppError with_mouse_context(std::int32_t x, std::int32_t y, std::string_view failure);
AppError with_keyboard_context(std::string_view key, std::string_view failure);

// ---- Internal faults ------------------------------------------------------------------
// The exception type for internal faults ("panics"): it records where it was raised so
// the panic hook can write "message (file:line)".
class Panic : public std::exception {
public:
    explicit Panic(std::string message, const char* file = __builtin_FILE(), int line = __builtin_LINE());
    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& message() const { return message_; }
    const char* file() const { return file_; }
    int line() const { return line_; }

private:
    std::string message_;
    const char* file_;
    int line_;
};

}  // namespace velto::core

// ---- ErrorContext on results ----------------------------------------------------------
// The same conversions applied to a fallible result: the success value passes unchanged,
// a failure (a text or an OS error code) becomes the AppError. The context text of
// with_context is computed only on failure.
namespace velto::core {
namespace detail {
inline std::string failure_text(const std::string& e) { return e; }
inline std::string failure_text(const std::error_code& e) { return e.message(); }
}  // namespace detail

template <class T, class E, class F>
requires std::invocable<F> std::expected<T, AppError> with_context(std::expected<T, E> result, F&& context) {
    if (result) {
        if constexpr (std::is_void_v<T>) return {};
        else return std::move(*result);
    }
    const std::string ctx = context();
    return std::unexpected(with_context(std::string_view(ctx), detail::failure_text(result.error())));
}

template <class T, class E>
std::expected<T, AppError> with_mouse_context(std::expected<T, E> result, std::int32_t x, std::int32_t y) {
    if (result) {
        if constexpr (std::is_void_v<T>) return {};
        else return std::move(*result);
    }
    return std::unexpected(with_mouse_context(x, y, detail::failure_text(result.error())));
}

template <class T, class E>
std::expected<T, AppError> with_keyboard_context(std::expected<T, E> result, std::string_view key) {
    if (result) {
        if constexpr (std::is_void_v<T>) return {};
        else return std::move(*result);
    }
    return std::unexpected(with_keyboard_context(key, detail::failure_text(result.error())));
}
}  // namespace velto::core
