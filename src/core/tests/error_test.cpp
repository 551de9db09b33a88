/*
 * Covers the path of an error from raw text or a typed variant to the category and message the
 * page receives. Plain text is sorted by classify_by_message(), while an AppError picks its
 * category by variant and for some variants classifies the text it carries. The context helpers
 * turn a failed std::expected into such an AppError. The expected strings are compared whole, so
 * wording and JSON key order are part of what is fixed here.
 */
#include <gtest/gtest.h>

#include "core/error.hpp"

namespace velto::core {
namespace {

struct ClassifyCase {
    const char* message;
    ErrorCategory expected;
};

// Several rows fit more than one rule and so fix the order of the rules. "Invalid macro graph:
// cycle" is InvalidParameters, but with "node n1 not found" after the colon it becomes
// ElementNotFound. In the same way "Failed to open the log file" is SystemError with "disk full"
// and PermissionDenied with "access denied". Moving a rule can change such rows while the simple
// ones still pass.
TEST(ClassifyTest, GivesTheFirstMatchingRule) {
    const ClassifyCase cases[] = {
        ClassifyCase{"", ErrorCategory::Unknown},
        ClassifyCase{"Macro not found", ErrorCategory::ElementNotFound},
        ClassifyCase{"MACRO NOT FOUND", ErrorCategory::ElementNotFound},
        ClassifyCase{"Aucune image de r\u00e9f\u00e9rence s\u00e9lectionn\u00e9e", ErrorCategory::InvalidParameters},
        ClassifyCase{"L'image de r\u00e9f\u00e9rence n'a pas \u00e9t\u00e9 trouv\u00e9e \u00e0 l'\u00e9cran",
                     ErrorCategory::ElementNotFound},
        // Capitals with accents match after full lower-casing.
        ClassifyCase{"AUCUNE IMAGE DE R\u00c9F\u00c9RENCE S\u00c9LECTIONN\u00c9E", ErrorCategory::InvalidParameters},
        ClassifyCase{"LE TEXTE N'A PAS \u00c9T\u00c9 TROUV\u00c9", ErrorCategory::ElementNotFound},
        // The two words apart do not make the pattern.
        ClassifyCase{"r\u00e9f\u00e9rence jamais s\u00e9lectionn\u00e9e", ErrorCategory::Unknown},
        // A base letter followed by a combining accent is not the precomposed letter.
        ClassifyCase{"texte non trouve\u0301", ErrorCategory::Unknown},
        ClassifyCase{"timeout while asking for permission", ErrorCategory::Timeout},
        ClassifyCase{"Invalid macro graph: node n1 not found", ErrorCategory::ElementNotFound},
        ClassifyCase{"Invalid macro graph: cycle", ErrorCategory::InvalidParameters},
        ClassifyCase{"Failed to open the log file: access denied", ErrorCategory::PermissionDenied},
        ClassifyCase{"Failed to open the log file: disk full", ErrorCategory::SystemError},
        ClassifyCase{"Failed to execute PowerShell command", ErrorCategory::SystemError},
        ClassifyCase{"Missing 'x' coordinate in capture area", ErrorCategory::InvalidParameters},
        ClassifyCase{"Missing dataUrl in selectedImage", ErrorCategory::InvalidParameters},
        ClassifyCase{"No image data found (selectedImage/capturedImage required)", ErrorCategory::InvalidParameters},
        ClassifyCase{"Keyboard action not configured. You must first configure the action",
                     ErrorCategory::InvalidParameters},
        ClassifyCase{"Recursive macro call blocked: a", ErrorCategory::InvalidParameters},
        ClassifyCase{"Failed to create runtime: x", ErrorCategory::SystemError},
        ClassifyCase{"operation timed out", ErrorCategory::Timeout},
        ClassifyCase{"Aucune correspondance: no match", ErrorCategory::ElementNotFound},
        ClassifyCase{"Fen\u00eatre introuvable", ErrorCategory::ElementNotFound},
        ClassifyCase{"stopped by the user", ErrorCategory::Unknown},
        // Bytes that are not UTF-8 do not stop the rules.
        ClassifyCase{"\xff\xfe not found", ErrorCategory::ElementNotFound},
    };
    for (const auto& c : cases) EXPECT_EQ(classify_by_message(c.message), c.expected) << c.message;
}

TEST(ErrorCategoryTest, NamesRoundTripExactly) {
    // The cast walks the values 0 to 7, so a category added after them is not covered until the
    // bound is raised. A name that category_from_name() did not know would come back as Unknown
    // and fail here for any other category.
    for (int i = 0; i < 8; ++i) {
        auto c = static_cast<ErrorCategory>(i);
        EXPECT_EQ(category_from_name(category_name(c)), c);
    }
    EXPECT_EQ(category_name(ErrorCategory::PermissionDenied), "permission_denied");
    EXPECT_EQ(category_from_name("timeout"), ErrorCategory::Timeout);
    // Names are matched whole and with their case: a capital letter or a trailing space is enough
    // to give Unknown, and no error is raised.
    EXPECT_EQ(category_from_name("Timeout"), ErrorCategory::Unknown);
    EXPECT_EQ(category_from_name("timeout "), ErrorCategory::Unknown);
    EXPECT_EQ(category_from_name(""), ErrorCategory::Unknown);
    // The conversion must go through the category's name; by default the JSON library writes an
    // enum as its number.
    nlohmann::json j = ErrorCategory::SystemError;
    EXPECT_EQ(j, "system_error");
}

struct AppErrorCase {
    AppError error;
    const char* text;
    const char* json;
    ErrorCategory category;
};

// ScreenCapture exists in both input_error and system_error, so with both namespaces open it has
// to be qualified in the rows below.
TEST(AppErrorTest, TextTaggedJsonAndCategoryOfEveryVariant) {
    using namespace input_error;
    using namespace system_error;
    using namespace config_error;
    // The rows put misleading words into the fields to show where a category comes from. A Mouse
    // error whose reason is "timed out" stays InvalidParameters, and a Permission error that
    // mentions "timeout" and "not found" stays PermissionDenied, because the variant decides.
    // InputInit with "x not found" becomes ElementNotFound, because there the details are
    // classified. The JSON keys come out sorted, so "reason" stands before "x" and "y" although
    // the struct takes it last.
    const AppErrorCase cases[] = {
        {InputError{Mouse{-5, 7, "timed out"}}, "Input Error: Mouse error at (-5, 7): timed out",
         R"({"Input":{"Mouse":{"reason":"timed out","x":-5,"y":7}}})", ErrorCategory::InvalidParameters},
        {InputError{Keyboard{"F1", "bad"}}, "Input Error: Keyboard error for key 'F1': bad",
         R"({"Input":{"Keyboard":{"key":"F1","reason":"bad"}}})", ErrorCategory::InvalidParameters},
        {InputError{Combination{"Ctrl+C", "C", "r"}}, "Input Error: Combination 'Ctrl+C' failed at step 'C': r",
         R"({"Input":{"Combination":{"combo":"Ctrl+C","reason":"r","step":"C"}}})", ErrorCategory::InvalidParameters},
        {InputError{input_error::ScreenCapture{"access denied"}}, "Input Error: Screen capture error: access denied",
         R"({"Input":{"ScreenCapture":{"reason":"access denied"}}})", ErrorCategory::PermissionDenied},
        {InputError{InvalidParameter{"x", "a", "not a number"}},
         "Input Error: Invalid parameter 'x' with value 'a': not a number",
         R"({"Input":{"InvalidParameter":{"parameter":"x","reason":"not a number","value":"a"}}})",
         ErrorCategory::InvalidParameters},
        {SystemError{OsNotSupported{"Linux"}}, "System Error: Operating system 'Linux' is not supported",
         R"({"System":{"OsNotSupported":{"os":"Linux"}}})", ErrorCategory::Unknown},
        {SystemError{InputInit{"x not found"}}, "System Error: Failed to initialize input system: x not found",
         R"({"System":{"InputInit":{"details":"x not found"}}})", ErrorCategory::ElementNotFound},
        {SystemError{Permission{"timeout", "not found"}}, "System Error: Permission denied for action 'timeout': not found",
         R"({"System":{"Permission":{"action":"timeout","details":"not found"}}})", ErrorCategory::PermissionDenied},
        {SystemError{system_error::ScreenCapture{"boom"}}, "System Error: Screen capture system error: boom",
         R"({"System":{"ScreenCapture":{"reason":"boom"}}})", ErrorCategory::Unknown},
        // The template's "Failed to execute" never counts: only the reason is classified.
        {SystemError{CommandExecution{"ls", "it timed out"}},
         "System Error: Failed to execute system command 'ls': it timed out",
         R"({"System":{"CommandExecution":{"command":"ls","reason":"it timed out"}}})", ErrorCategory::Timeout},
        {SystemError{CommandExecution{"ls", "boom"}}, "System Error: Failed to execute system command 'ls': boom",
         R"({"System":{"CommandExecution":{"command":"ls","reason":"boom"}}})", ErrorCategory::Unknown},
        {ConfigError{InvalidCoordinates{-1, -2, "off"}}, "Config Error: Invalid coordinates (-1, -2): off",
         R"({"Config":{"InvalidCoordinates":{"reason":"off","x":-1,"y":-2}}})", ErrorCategory::InvalidParameters},
        {ConfigError{InvalidKey{"Q", "no"}}, "Config Error: Invalid key 'Q': no",
         R"({"Config":{"InvalidKey":{"key":"Q","reason":"no"}}})", ErrorCategory::InvalidParameters},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.to_string(), c.text);
        EXPECT_EQ(c.error.to_json().dump(), c.json);
        EXPECT_EQ(c.error.category(), c.category) << c.text;
        // Through the page's ordered reply type the sorted order is kept.
        EXPECT_EQ(nlohmann::ordered_json(c.error.to_json()).dump(), c.json);
    }
}

TEST(AppErrorTest, DiagnosticFormEscapesTexts) {
    AppError mouse = InputError{input_error::Mouse{-3, 4, "say \"hi\"\\\n"}};
    // The expected text is a raw literal, so \n in it is a backslash and an n: the real line break
    // in the reason is escaped and the form stays on one line. Quotes and backslashes are escaped
    // too, while numbers stand bare.
    EXPECT_EQ(mouse.diagnostic(), R"(Input(Mouse { x: -3, y: 4, reason: "say \"hi\"\\\n" }))");
    AppError perm = AppError::permission("act", "d");
    EXPECT_EQ(perm.diagnostic(), R"(System(Permission { action: "act", details: "d" }))");
}

// from_text() classifies the message and keeps it unchanged. An empty text is still a valid error,
// with the category Unknown and an empty message.
TEST(CommandErrorTest, FromTextAndFromAppError) {
    auto e = CommandError::from_text("Macro not found");
    EXPECT_EQ(e.category, ErrorCategory::ElementNotFound);
    EXPECT_EQ(e.message, "Macro not found");
    EXPECT_EQ(e.to_json().dump(), R"({"category":"element_not_found","message":"Macro not found"})");

    auto empty = CommandError::from_text("");
    EXPECT_EQ(empty.category, ErrorCategory::Unknown);
    EXPECT_EQ(empty.message, "");

    // The category is taken from the variant, and the message is the full to_string() text with
    // its prefixes, not just "nope".
    auto converted = CommandError::from_app_error(AppError::permission("click", "nope"));
    EXPECT_EQ(converted.category, ErrorCategory::PermissionDenied);
    EXPECT_EQ(converted.message, "System Error: Permission denied for action 'click': nope");
}

TEST(ErrorContextTest, WrapsFailuresIntoTheirVariants) {
    // "denied" wins over the system rule: permission comes first.
    auto e = with_context("Failed to execute tesseract", "access denied");
    // The context and the failure are joined with ": " and become the details of an InputInit
    // error, whose category is then read from the joined text. That is why the context counts
    // here: with "boom" as the failure, "Failed to execute" alone gives SystemError, whereas a
    // CommandExecution error with the reason "boom" is Unknown.
    EXPECT_EQ(e.to_string(), "System Error: Failed to initialize input system: Failed to execute tesseract: access denied");
    EXPECT_EQ(e.category(), ErrorCategory::PermissionDenied);
    EXPECT_EQ(with_context("Failed to execute tesseract", "boom").category(), ErrorCategory::SystemError);

    // Counts the calls of both context callbacks below, so it must still be 0 after the success
    // and exactly 1 after the one failure.
    int calls = 0;
    std::expected<int, std::string> ok = 5;
    auto r = with_context(ok, [&] {
        ++calls;
        return std::string("ctx");
    });
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, 5);
    EXPECT_EQ(calls, 0);  // the context is only computed on failure

    // An expected without a value takes the same helper, and its failure text ends up after the
    // context in the details.
    std::expected<void, std::string> failed = std::unexpected(std::string("io"));
    auto f = with_context(failed, [&] {
        ++calls;
        return std::string("Failed to save temporary image file");
    });
    ASSERT_FALSE(f);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(f.error().to_json().dump(),
              R"({"System":{"InputInit":{"details":"Failed to save temporary image file: io"}}})");

    // As plain text "timed out" would be a Timeout. Wrapped with a position it becomes a Mouse
    // error, which is InvalidParameters whatever the reason says; the same failure with a key name
    // becomes a Keyboard error.
    std::expected<void, std::string> bad = std::unexpected(std::string("timed out"));
    auto m = with_mouse_context(bad, -1, 2);
    ASSERT_FALSE(m);
    EXPECT_EQ(m.error().category(), ErrorCategory::InvalidParameters);
    EXPECT_EQ(m.error().to_string(), "Input Error: Mouse error at (-1, 2): timed out");
    EXPECT_EQ(with_keyboard_context(bad, "A").error().to_string(), "Input Error: Keyboard error for key 'A': timed out");
}

TEST(PanicTest, RecordsWhereItWasRaised) {
    // The Panic must be constructed on the line directly after this one, since the + 1 stands for
    // that line; anything put between the two breaks the check.
    const int line = __LINE__ + 1;
    Panic p("boom");
    EXPECT_STREQ(p.what(), "boom");
    EXPECT_EQ(p.line(), line);
    // Only the file's name is looked for, because the recorded path depends on how the compiler
    // was given the source.
    EXPECT_NE(std::string(p.file()).find("error_test.cpp"), std::string::npos);
}

}  // namespace
}  // namespace velto::core
