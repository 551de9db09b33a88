/*
 * Turns failures into the forms the program reports: a category, a readable message, tagged JSON
 * and a quoted diagnostic text. An AppError holds one of three families (input, system, config),
 * each a variant of its own, so its methods visit twice: first the family, then the case inside
 * it. Plain texts get their category from an ordered table of phrases, which several AppError
 * cases also use for their reason. CommandError reduces either source to a category and a message.
 */
#include "core/error.hpp"

#include <fmt/format.h>
#include <array>

#include "core/text.hpp"

namespace velto::core {

namespace {

// Position is meaning here: category_name indexes this table with the enumerator's value and
// category_from_name casts the index back. The order must therefore follow ErrorCategory, and
// "unknown" must stay last because category_name falls back to the last entry.
constexpr std::array<std::string_view, 8> kCategoryNames = {
    "element_not_found", "timeout", "permission_denied", "invalid_parameters", "system_error",
    "cancelled",         "panic",   "unknown",
};

// One row of the classification table: a message containing at least one of the patterns gets the
// category.
struct Rule {
    // An initializer_list does not own its elements. The rows work because they are initialised in
    // place inside a static table, which keeps the backing arrays alive as long as the table; a
    // Rule built in a function and returned would point at dead storage.
    std::initializer_list<std::string_view> patterns;
    ErrorCategory category;
};

// Order decides mixed messages: specific parameter problems before "not found", "not found"
// before the generic "invalid", timeouts before permissions, generic system failures last.
const std::array<Rule, 6>& rules() {
    // Patterns must be lower case, because they are searched in a lowered copy of the message. The
    // first matching row wins: "Invalid window: not found" is ElementNotFound since that row
    // precedes "invalid", "Permission request timed out" is Timeout, and "Failed to open device:
    // permission denied" is PermissionDenied, not SystemError. Moving a row, or adding a short
    // pattern to an early one, changes the category of messages that match several rows.
    static const std::array<Rule, 6> table = {{
        {{"not configured", "must first configure", "missing required parameter", "missing '", "missing dataurl",
          "missing mode", "no target macro", "no image data", "unsupported action type", "recursive macro call",
          "macro call depth exceeded", "r\u00e9f\u00e9rence s\u00e9lectionn\u00e9e"},
         ErrorCategory::InvalidParameters},
        {{"not found", "no match", "introuvable", "non trouv\u00e9", "pas \u00e9t\u00e9 trouv\u00e9",
          "\u00e9t\u00e9 trouv\u00e9e"},
         ErrorCategory::ElementNotFound},
        {{"timeout", "timed out"}, ErrorCategory::Timeout},
        {{"permission", "denied"}, ErrorCategory::PermissionDenied},
        {{"invalid"}, ErrorCategory::InvalidParameters},
        {{"failed to execute", "failed to create runtime", "failed to initialize", "failed to open"},
         ErrorCategory::SystemError},
    }};
    return table;
}

// Joins lambdas into one visitor for std::visit. A lambda taking the exact type is preferred over
// a generic one taking const auto&, which category() relies on for its input cases.
template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};

// Rust-style debug quoting for the diagnostic form: quotes, backslashes and control
// characters escaped.
std::string debug_quote(std::string_view s) {
    std::string out = "\"";
    // The bytes are read as unsigned so that those from 0x80 up, which make up non-ASCII UTF-8
    // characters, do not turn negative and pass the "below 0x20" test. They are copied through
    // unchanged.
    for (unsigned char c : s) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\0': out += "\\0"; break;
            default:
                if (c < 0x20 || c == 0x7F) out += fmt::format("\\u{{{:x}}}", c);
                else out += static_cast<char>(c);
        }
    }
    out += '"';
    return out;
}

// A name and its finished text for debug_variant, which prints the value as it is; quoting has to
// happen before. The name is a view, so it must outlive the Field; the callers here pass literals.
struct Field {
    std::string_view name;
    std::string value;  // already rendered
};
// Strings are quoted and escaped, so a reason containing quotes or a line break cannot be mistaken
// for the structure around it.
Field text_field(std::string_view name, const std::string& v) { return {name, debug_quote(v)}; }
// Numbers stay bare, which tells x: 5 apart from a text field holding "5".
Field int_field(std::string_view name, std::int32_t v) { return {name, std::to_string(v)}; }

std::string debug_variant(std::string_view family, std::string_view variant, std::initializer_list<Field> fields) {
    // For family "Input", variant "Mouse" and the fields x = 1, y = 2 and reason "off", the result
    // is Input(Mouse { x: 1, y: 2, reason: "off" }). Fields appear in the order the caller lists
    // them.
    std::string out = fmt::format("{}({} {{ ", family, variant);
    bool first = true;
    for (const auto& f : fields) {
        // The separator goes before every field but the first, so none trails at the end.
        if (!first) out += ", ";
        first = false;
        out += fmt::format("{}: {}", f.name, f.value);
    }
    out += " })";
    return out;
}

// Wraps the fields in two single-member objects, family outside and variant inside:
// {"Input":{"Keyboard":{"key":"a","reason":"r"}}}. Plain nlohmann::json sorts its keys, so the
// member order in the output does not follow the order in which callers write them.
nlohmann::json tagged(std::string_view family, std::string_view variant, nlohmann::json fields) {
    nlohmann::json inner = nlohmann::json::object();
    inner[std::string(variant)] = std::move(fields);
    nlohmann::json outer = nlohmann::json::object();
    outer[std::string(family)] = std::move(inner);
    return outer;
}

}  // namespace

std::string_view category_name(ErrorCategory c) {
    // A value outside the table, such as one produced by a bad cast, reads as "unknown" instead of
    // indexing past the end.
    auto i = static_cast<std::size_t>(c);
    return i < kCategoryNames.size() ? kCategoryNames[i] : kCategoryNames.back();
}

ErrorCategory category_from_name(std::string_view name) {
    // The comparison is exact and case-sensitive: "timeout" is found at index 1, while "Timeout"
    // ends up as Unknown.
    for (std::size_t i = 0; i < kCategoryNames.size(); ++i)
        if (kCategoryNames[i] == name) return static_cast<ErrorCategory>(i);
    return ErrorCategory::Unknown;
}

ErrorCategory classify_by_message(std::string_view message) {
    // Lowering once before the loops makes the search independent of case without repeating the
    // work for each pattern.
    const std::string lower = unicode_lower(message);
    // Rows are tried in table order and patterns match anywhere in the text, even inside a longer
    // word. An empty message matches nothing and gives Unknown.
    for (const auto& rule : rules())
        for (auto pattern : rule.patterns)
            if (lower.find(pattern) != std::string::npos) return rule.category;
    return ErrorCategory::Unknown;
}

// Both JSON types need an overload, as nlohmann finds the conversion by argument type. The name is
// written instead of the number, so the output does not depend on enumerator values.
void to_json(nlohmann::json& j, ErrorCategory c) { j = std::string(category_name(c)); }
void to_json(nlohmann::ordered_json& j, ErrorCategory c) { j = std::string(category_name(c)); }

// ---- AppError -------------------------------------------------------------------------

ErrorCategory AppError::category() const {
    using namespace input_error;
    using namespace system_error;
    using namespace config_error;
    // The category comes from the raw reason, not from the text of to_string(), whose fixed
    // wording would match the table by itself: "Failed to execute system command" contains "failed
    // to execute". ScreenCapture is written with its namespace throughout because the input and
    // system families both have one and both namespaces are opened here.
    return std::visit(
        Overloaded{
            [](const InputError& e) {
                // Among input errors, only a screen capture is judged by its reason; the others
                // are InvalidParameters whatever they say, so a mouse error with the reason "timed
                // out" is not a Timeout. The generic lambda also takes in new input cases without
                // a compile error, so a case needing another category must get its own lambda.
                return std::visit(Overloaded{
                                      [](const input_error::ScreenCapture& v) { return classify_by_message(v.reason); },
                                      [](const auto&) { return ErrorCategory::InvalidParameters; },
                                  },
                                  e);
            },
            [](const SystemError& e) {
                // No generic lambda here, so a new system case fails to compile until it is given
                // a category. For a command, only the reason is searched; words in the command
                // line itself do not count. For an unsupported system, the search covers just the
                // os text, so a plain "Linux" yields Unknown.
                return std::visit(Overloaded{
                                      [](const OsNotSupported& v) { return classify_by_message(v.os); },
                                      [](const InputInit& v) { return classify_by_message(v.details); },
                                      [](const Permission&) { return ErrorCategory::PermissionDenied; },
                                      [](const system_error::ScreenCapture& v) { return classify_by_message(v.reason); },
                                      [](const CommandExecution& v) { return classify_by_message(v.reason); },
                                  },
                                  e);
            },
            [](const ConfigError&) { return ErrorCategory::InvalidParameters; },
        },
        value_);
}

std::string AppError::to_string() const {
    using namespace input_error;
    using namespace system_error;
    using namespace config_error;
    // Each family adds its own prefix and the inner visit supplies the rest. All branches must
    // return the same type, std::string, or std::visit does not compile.
    return std::visit(
        Overloaded{
            [](const InputError& e) {
                // A mouse failure at 10, 20 with the reason "off screen" reads "Input Error: Mouse
                // error at (10, 20): off screen".
                return "Input Error: " +
                       std::visit(
                           Overloaded{
                               [](const Mouse& v) { return fmt::format("Mouse error at ({}, {}): {}", v.x, v.y, v.reason); },
                               [](const Keyboard& v) {
                                   return fmt::format("Keyboard error for key '{}': {}", v.key, v.reason);
                               },
                               [](const Combination& v) {
                                   return fmt::format("Combination '{}' failed at step '{}': {}", v.combo, v.step, v.reason);
                               },
                               [](const input_error::ScreenCapture& v) {
                                   return fmt::format("Screen capture error: {}", v.reason);
                               },
                               [](const InvalidParameter& v) {
                                   return fmt::format("Invalid parameter '{}' with value '{}': {}", v.parameter, v.value,
                                                      v.reason);
                               },
                           },
                           e);
            },
            [](const SystemError& e) {
                // An unsupported system "X" reads "System Error: Operating system 'X' is not
                // supported". Values are inserted without escaping here; diagnostic() is the form
                // that escapes them.
                return "System Error: " +
                       std::visit(Overloaded{
                                      [](const OsNotSupported& v) {
                                          return fmt::format("Operating system '{}' is not supported", v.os);
                                      },
                                      [](const InputInit& v) {
                                          return fmt::format("Failed to initialize input system: {}", v.details);
                                      },
                                      [](const Permission& v) {
                                          return fmt::format("Permission denied for action '{}': {}", v.action, v.details);
                                      },
                                      [](const system_error::ScreenCapture& v) {
                                          return fmt::format("Screen capture system error: {}", v.reason);
                                      },
                                      [](const CommandExecution& v) {
                                          return fmt::format("Failed to execute system command '{}': {}", v.command,
                                                             v.reason);
                                      },
                                  },
                                  e);
            },
            [](const ConfigError& e) {
                // A bad key "Foo" with the reason "unknown" reads "Config Error: Invalid key
                // 'Foo': unknown".
                return "Config Error: " +
                       std::visit(
                           Overloaded{
                               [](const InvalidCoordinates& v) {
                                   return fmt::format("Invalid coordinates ({}, {}): {}", v.x, v.y, v.reason);
                               },
                               [](const InvalidKey& v) { return fmt::format("Invalid key '{}': {}", v.key, v.reason); },
                           },
                           e);
            },
        },
        value_);
}

nlohmann::json AppError::to_json() const {
    using namespace input_error;
    using namespace system_error;
    using namespace config_error;
    using J = nlohmann::json;
    // The tags name the family without the word "Error": "Input", "System" or "Config". A reader
    // of this JSON has to unwrap two levels before reaching the fields, and those fields differ
    // from case to case.
    return std::visit(
        Overloaded{
            [](const InputError& e) {
                return std::visit(Overloaded{
                                      [](const Mouse& v) {
                                          // Coordinates stay JSON numbers: 1, 2 and "off" give
                                          // {"Input":{"Mouse":{"reason":"off","x":1,"y":2}}}.
                                          return tagged("Input", "Mouse", J{{"x", v.x}, {"y", v.y}, {"reason", v.reason}});
                                      },
                                      [](const Keyboard& v) {
                                          return tagged("Input", "Keyboard", J{{"key", v.key}, {"reason", v.reason}});
                                      },
                                      [](const Combination& v) {
                                          return tagged("Input", "Combination",
                                                        J{{"combo", v.combo}, {"step", v.step}, {"reason", v.reason}});
                                      },
                                      [](const input_error::ScreenCapture& v) {
                                          return tagged("Input", "ScreenCapture", J{{"reason", v.reason}});
                                      },
                                      [](const InvalidParameter& v) {
                                          return tagged(
                                              "Input", "InvalidParameter",
                                              J{{"parameter", v.parameter}, {"value", v.value}, {"reason", v.reason}});
                                      },
                                  },
                                  e);
            },
            [](const SystemError& e) {
                return std::visit(
                    Overloaded{
                        [](const OsNotSupported& v) {
                            return tagged("System", "OsNotSupported", J{{"os", v.os}});
                        },
                        [](const InputInit& v) {
                            return tagged("System", "InputInit", J{{"details", v.details}});
                        },
                        [](const Permission& v) {
                            return tagged("System", "Permission", J{{"action", v.action}, {"details", v.details}});
                        },
                        [](const system_error::ScreenCapture& v) {
                            // The input family uses the same variant tag, "ScreenCapture"; the
                            // outer tag alone tells the two apart.
                            return tagged("System", "ScreenCapture", J{{"reason", v.reason}});
                        },
                        [](const CommandExecution& v) {
                            return tagged("System", "CommandExecution", J{{"command", v.command}, {"reason", v.reason}});
                        },
                    },
                    e);
            },
            [](const ConfigError& e) {
                return std::visit(
                    Overloaded{
                        [](const InvalidCoordinates& v) {
                            // The fields are the same as those of a mouse error, so the tags carry
                            // the difference.
                            return tagged("Config", "InvalidCoordinates", J{{"x", v.x}, {"y", v.y}, {"reason", v.reason}});
                        },
                        [](const InvalidKey& v) {
                            return tagged("Config", "InvalidKey", J{{"key", v.key}, {"reason", v.reason}});
                        },
                    },
                    e);
            },
        },
        value_);
}

std::string AppError::diagnostic() const {
    using namespace input_error;
    using namespace system_error;
    using namespace config_error;
    // Mirrors the cases of to_json() with the same family, variant and field names, but produces
    // text. A field added to a case has to be added in both methods, as nothing ties the two lists
    // together.
    return std::visit(
        Overloaded{
            [](const InputError& e) {
                return std::visit(
                    Overloaded{
                        [](const Mouse& v) {
                            return debug_variant("Input", "Mouse",
                                                 {int_field("x", v.x), int_field("y", v.y), text_field("reason", v.reason)});
                        },
                        [](const Keyboard& v) {
                            return debug_variant("Input", "Keyboard",
                                                 {text_field("key", v.key), text_field("reason", v.reason)});
                        },
                        [](const Combination& v) {
                            // The step is text here, not a number, so it is printed in quotes.
                            return debug_variant(
                                "Input", "Combination",
                                {text_field("combo", v.combo), text_field("step", v.step), text_field("reason", v.reason)});
                        },
                        [](const input_error::ScreenCapture& v) {
                            return debug_variant("Input", "ScreenCapture", {text_field("reason", v.reason)});
                        },
                        [](const InvalidParameter& v) {
                            return debug_variant("Input", "InvalidParameter",
                                                 {text_field("parameter", v.parameter), text_field("value", v.value),
                                                  text_field("reason", v.reason)});
                        },
                    },
                    e);
            },
            [](const SystemError& e) {
                return std::visit(
                    Overloaded{
                        [](const OsNotSupported& v) {
                            return debug_variant("System", "OsNotSupported", {text_field("os", v.os)});
                        },
                        [](const InputInit& v) {
                            return debug_variant("System", "InputInit", {text_field("details", v.details)});
                        },
                        [](const Permission& v) {
                            return debug_variant("System", "Permission",
                                                 {text_field("action", v.action), text_field("details", v.details)});
                        },
                        [](const system_error::ScreenCapture& v) {
                            return debug_variant("System", "ScreenCapture", {text_field("reason", v.reason)});
                        },
                        [](const CommandExecution& v) {
                            // Quoting keeps the command on one line: a line break inside it is
                            // printed as \n.
                            return debug_variant("System", "CommandExecution",
                                                 {text_field("command", v.command), text_field("reason", v.reason)});
                        },
                    },
                    e);
            },
            [](const ConfigError& e) {
                // A key holding a tab shows up visibly: Config(InvalidKey { key: "\t", reason:
                // "bad" }).
                return std::visit(Overloaded{
                                      [](const InvalidCoordinates& v) {
                                          return debug_variant(
                                              "Config", "InvalidCoordinates",
                                              {int_field("x", v.x), int_field("y", v.y), text_field("reason", v.reason)});
                                      },
                                      [](const InvalidKey& v) {
                                          return debug_variant("Config", "InvalidKey",
                                                               {text_field("key", v.key), text_field("reason", v.reason)});
                                      },
                                  },
                                  e);
            },
        },
        value_);
}

// ---- CommandError ---------------------------------------------------------------------

CommandError CommandError::from_text(std::string text) {
    // The category is computed in its own statement, before the text is moved. Within a single
    // call the order of evaluating arguments is unspecified, so the classification could see a
    // text already moved from.
    ErrorCategory c = classify_by_message(text);
    return CommandError(c, std::move(text));
}

// Takes the error's own category and does not classify its message again, as the two can differ. A
// command failing with the reason "boom" is Unknown by category(), but its full message contains
// "failed to execute" and would come out as SystemError.
CommandError CommandError::from_app_error(const AppError& e) { return CommandError(e.category(), e.to_string()); }

nlohmann::json CommandError::to_json() const {
    // Two flat members, for example {"category":"timeout","message":"Request timed out"}, with
    // none of the family and variant nesting of AppError.
    return nlohmann::json{{"category", std::string(category_name(category))}, {"message", message}};
}

// ---- ErrorContext ---------------------------------------------------------------------

AppError with_context(std::string_view context, std::string_view failure) {
    // The context leads and the failure follows: "open device" and "busy" become "open device:
    // busy".
    return AppError::input_init(fmt::format("{}: {}", context, failure));
}

AppError with_mouse_context(std::int32_t x, std::int32_t y, std::string_view failure) {
    // The InputError converts to an AppError on return. As a mouse error, its category is
    // InvalidParameters whatever the failure text says.
    return InputError{input_error::Mouse{x, y, std::string(failure)}};
}

AppError with_keyboard_context(std::string_view key, std::string_view failure) {
    // Both views are copied into strings, so the error may outlive the caller's buffers. Its
    // category is likewise fixed at InvalidParameters.
    return InputError{input_error::Keyboard{std::string(key), std::string(failure)}};
}

// ---- Panic ----------------------------------------------------------------------------

Panic::Panic(std::string message, const char* file, int line)
    : message_(std::move(message)), file_(file != nullptr ? file : "<unknown>"), line_(line) {}

}  // namespace velto::core
