/*
 * Pins down the text rules of an Exec line as two layers: quoting of each argument for the command
 * line, then escaping of the whole line as a key-file string. A separate check finds the control
 * characters such a file cannot hold.
 */
#include <gtest/gtest.h>

#include "desktop/launchers/desktop_entry.hpp"

namespace velto::desktop::launchers {
namespace {

TEST(DesktopEntryTest, ExecArgumentsAreQuotedOnlyWhenTheyMustBe) {
    struct Case {
        const char* arg;
        const char* quoted;
    };
    // "%" is doubled without causing quotes, while an empty argument needs quotes to exist at all.
    const Case cases[] = {
        {"--run-macro", "--run-macro"},
        {"0b5f-11ee", "0b5f-11ee"},
        {"100%", "100%%"},
        {"", "\"\""},
        {"a b", "\"a b\""},
        {"it's", "\"it's\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"$HOME", "\"\\$HOME\""},
        {"`id`", "\"\\`id\\`\""},
        {"a\\b", "\"a\\\\b\""},
        {"50% $x", "\"50%% \\$x\""},
        {"a;b|c&d>e<f~g*h?i#j(k)", "\"a;b|c&d>e<f~g*h?i#j(k)\""},
    };
    for (const Case& c : cases) EXPECT_EQ(quote_exec_argument(c.arg), c.quoted) << c.arg;
}

TEST(DesktopEntryTest, TheExecLineIsEscapedAsAKeyFileStringAfterQuoting) {
    // A backslash is doubled once by the quoting and once more by the string escape.
    EXPECT_EQ(exec_value({"/opt/velto", "a\\b"}), "/opt/velto \"a\\\\\\\\b\"");
    // Quoting leaves the line break as it is; the string escape then turns it into "\n", keeping
    // the entry on one line.
    EXPECT_EQ(exec_value({"/opt/velto", "two\nlines"}), "/opt/velto \"two\\nlines\"");
    EXPECT_EQ(escape_entry_value(" lead\ttab"), "\\slead\\ttab");
}

TEST(DesktopEntryTest, ControlCharactersAKeyFileCannotHoldAreFound) {
    EXPECT_FALSE(has_forbidden_control("plain id with\ttab and\nline"));
    // The explicit length of 10 keeps the text after the NUL, where a plain literal would end at
    // "nul".
    EXPECT_TRUE(has_forbidden_control(std::string("nul\0inside", 10)));
    EXPECT_TRUE(has_forbidden_control("bell\a"));
    EXPECT_TRUE(has_forbidden_control("del\x7f"));
}

}  // namespace
}  // namespace velto::desktop::launchers
