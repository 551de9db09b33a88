/*
 * Checks which windows the listing keeps, how it describes, sorts and limits them, and the small
 * helpers for handles, titles and process names. The fixture's listed() puts windows into a fake
 * window list and returns what enumerate_windows makes of them. Most tests start from window(),
 * which builds an entry that passes the filter, and change one thing, so a different result can be
 * traced to that change. The fake also counts icon reads, which shows when icons are made.
 */
#include "system/processes/window_enumeration.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "platform/fake/fake_window_list.hpp"
#include "system/processes/icon_extraction.hpp"

namespace velto::system::processes {
namespace {

using platform::TopLevelWindow;
using platform::fake::FakeWindowList;

// An application window that passes every test unless the case changes it.
TopLevelWindow window(platform::WindowId id, std::string title, std::uint32_t pid = 100) {
    // The default pid 100 is the one the fixture gives an executable, so such a window is listed
    // under the name "editor".
    TopLevelWindow w;
    w.id = id;
    w.title = std::move(title);
    w.pid = pid;
    w.x = 10;
    w.y = 20;
    w.width = 640;
    w.height = 480;
    w.mapped = true;
    return w;
}

// Two digits with a leading zero, so that byte order equals number order: 9 gives "/opt/z09",
// which sorts before "/opt/z10".
std::string fmt_path(std::uint32_t n) { return fmt::format("/opt/z{:02}", n); }

class WindowEnumerationTest : public ::testing::Test {
protected:
    WindowEnumerationTest() { list.set_executable(100, "/usr/bin/editor"); }

    // Replaces the windows of any earlier call. A listing that fails marks the test as failed and
    // gives an empty vector, so callers can go on.
    std::vector<WindowProcess> listed(std::vector<TopLevelWindow> windows) {
        list.set_windows(std::move(windows));
        auto r = enumerate_windows(&list, cache);
        EXPECT_TRUE(r) << r.error();
        return r ? *r : std::vector<WindowProcess>{};
    }

    FakeWindowList list;
    // A cache for each test: with the process's shared one, the counts of icon reads would depend
    // on which tests ran before.
    IconCache cache;
};

TEST_F(WindowEnumerationTest, OnlyTheUsersApplicationWindowsAreListed) {
    struct Case {
        const char* what;
        TopLevelWindow w;
        bool listed;
    };
    // Changes a copy, so each case can state its difference from the plain window in one
    // expression.
    auto with = [](TopLevelWindow w, auto change) {
        change(w);
        return w;
    };
    // Words such as "dialog", "popup" and "tooltip" hide a window wherever they stand in the title
    // and in any letter case, whereas "desktop" does so only as the whole title. The size limits
    // are 200 by 100 inclusive: 199 or 99 fails, 200 by 100 passes. A minimised window is exempt
    // from the size limits and from having to be mapped.
    const std::vector<Case> cases = {
        {"a plain window", window(1, "Editor"), true},
        {"a dialog", window(1, "Save Dialog"), false},
        {"a popup", window(1, "Popup menu"), false},
        {"a tooltip in capitals", window(1, "TOOLTIP"), false},
        {"a dialog lower-cased beyond ASCII", window(1, "ÜBER DIALOG"), false},
        // Full lower-casing makes "İ" "i" and a combining dot: the word is no longer there.
        {"a dotted capital I", window(1, "DİALOG"), true},
        {"the desktop's own window", window(1, "Program Manager"), false},
        {"the whole title desktop", window(1, "DeskTop"), false},
        {"desktop within a title", window(1, "My Desktop"), true},
        {"an input method", window(1, "Microsoft Text Input Application"), false},
        {"an empty title", window(1, ""), false},
        {"a title of white space only", window(1, " \t\u00a0\u3000"), false},
        {"199 by 500", with(window(1, "Narrow"), [](auto& w) { w.width = 199, w.height = 500; }), false},
        {"200 by 99", with(window(1, "Flat"), [](auto& w) { w.width = 200, w.height = 99; }), false},
        {"200 by 100", with(window(1, "Just"), [](auto& w) { w.width = 200, w.height = 100; }), true},
        {"199 by 500 minimised",
         with(window(1, "Narrow"), [](auto& w) { w.width = 199, w.height = 500, w.iconic = true, w.mapped = false; }), true},
        {"a minimised window of no size",
         with(window(1, "Tiny"), [](auto& w) { w.width = 0, w.height = 0, w.iconic = true, w.mapped = false; }), true},
        {"an unmapped window", with(window(1, "Hidden"), [](auto& w) { w.mapped = false; }), false},
        {"a transient window", with(window(1, "Find"), [](auto& w) { w.owner = 7; }), false},
        {"a tool window", with(window(1, "Palette"), [](auto& w) { w.tool_window = true; }), false},
        {"a window of no process", window(1, "Orphan", 0), false},
    };
    for (const Case& c : cases) {
        // Each window is listed alone, so the number of entries is the verdict on it.
        auto r = listed({c.w});
        EXPECT_EQ(r.size(), c.listed ? 1u : 0u) << c.what;
    }
}

TEST_F(WindowEnumerationTest, AnEntryCarriesTheWindowAndItsProcessInTheOrderThePageReads) {
    // The white space around the title is there to show that it is passed on untouched, although a
    // title of white space alone hides a window.
    TopLevelWindow w = window(0x1A2B, "  padded title  ");
    w.x = -5;
    w.y = 7;
    list.set_icon(0x1A2B, {1, 1, {0xFF102030}});
    auto r = listed({w});
    ASSERT_EQ(r.size(), 1u);
    const nlohmann::ordered_json j = to_json(r[0]);
    std::vector<std::string> keys;
    // The order of the keys is compared as well as the set, which works because ordered_json keeps
    // them as they were inserted.
    for (const auto& [key, value] : j.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"hwnd", "pid", "processName", "executablePath", "title", "x", "y", "width",
                                              "height", "isVisible", "icon"}));
    EXPECT_EQ(j["hwnd"], "0x00001A2B");
    EXPECT_EQ(j["pid"], 100);
    EXPECT_EQ(j["processName"], "editor");
    EXPECT_EQ(j["executablePath"], "/usr/bin/editor");
    EXPECT_EQ(j["title"], "  padded title  ");
    // A window partly off the left edge: the coordinate must stay signed all the way into the
    // JSON.
    EXPECT_EQ(j["x"], -5);
    EXPECT_EQ(j["y"], 7);
    EXPECT_EQ(j["width"], 640);
    EXPECT_EQ(j["height"], 480);
    EXPECT_EQ(j["isVisible"], true);
    EXPECT_TRUE(j["icon"].get<std::string>().starts_with("data:image/png;base64,"));
}

TEST_F(WindowEnumerationTest, AWindowWhoseProcessCannotBeReadIsListedAsUnknown) {
    // Pid 4242 has no executable in the fake, as with a process whose path may not be read. The
    // window stays in the list, with null for path and icon.
    auto r = listed({window(3, "Root shell", 4242)});
    ASSERT_EQ(r.size(), 1u);
    const nlohmann::ordered_json j = to_json(r[0]);
    EXPECT_EQ(j["processName"], "Unknown");
    EXPECT_TRUE(j["executablePath"].is_null());
    EXPECT_TRUE(j["icon"].is_null());
    // Without a path there is no key for the cache, and the window is not asked for its icon at
    // all.
    EXPECT_EQ(list.icon_reads(), 0);
}

TEST_F(WindowEnumerationTest, TheListIsSortedByBytesOfNameThenTitleAndStable) {
    list.set_executable(1, "/opt/alpha.bin");
    list.set_executable(2, "/opt/Zeta.bin");
    // The handles are the ids in hexadecimal: 10 to 15 appear as 0A to 0F. The expected order is
    // therefore 12, 15, 14 for Zeta and then 11, 13, 10 for alpha; 11 stays before 13 because it
    // came first.
    std::vector<TopLevelWindow> windows = {window(10, "b", 1), window(11, "a", 1), window(12, "x", 2),
                                           window(13, "a", 1), window(14, "é", 2), window(15, "z", 2)};
    auto r = listed(windows);
    std::vector<std::string> order;
    for (const auto& w : r) order.push_back(w.hwnd);
    // Upper case before lower case, "z" before "é" (bytes, not letters); the two "a" keep their order.
    EXPECT_EQ(order, (std::vector<std::string>{"0x0000000C", "0x0000000F", "0x0000000E", "0x0000000B", "0x0000000D",
                                               "0x0000000A"}));
}

TEST_F(WindowEnumerationTest, AtMostFiftyAreListedTheFirstAfterSortingWithEveryIconMade) {
    std::vector<TopLevelWindow> windows;
    // Sixty windows, each with its own executable, so no icon request can be answered from the
    // cache by another window's entry.
    for (std::uint32_t i = 0; i < 60; ++i) {
        const std::uint32_t pid = 1000 + i;
        // Names z59 … z00: the listing order is the reverse of the desktop's.
        list.set_executable(pid, fmt_path(59 - i));
        windows.push_back(window(0x100 + i, "Window", pid));
    }
    auto r = listed(windows);
    ASSERT_EQ(r.size(), kMaxListedWindows);
    // The entry z00 belongs to the last window given. It can lead the list only if sorting comes
    // before the cut to fifty; cutting first would have dropped it.
    EXPECT_EQ(r.front().process_name, "z00");
    EXPECT_EQ(r.back().process_name, "z49");
    // Sixty reads for fifty entries: icons are made before the list is cut, so the ten left out
    // are in the cache too.
    EXPECT_EQ(list.icon_reads(), 60);
}

TEST_F(WindowEnumerationTest, HandlesAreWrittenWithAtLeastEightUpperCaseDigits) {
    EXPECT_EQ(format_handle(0x1A2B), "0x00001A2B");
    EXPECT_EQ(format_handle(0), "0x00000000");
    EXPECT_EQ(format_handle(0xABCDEF12), "0xABCDEF12");
    // Eight digits are a minimum and not a limit: a wider handle keeps all ten of its digits.
    EXPECT_EQ(format_handle(0x123456789AULL), "0x123456789A");
}

TEST_F(WindowEnumerationTest, TitlesAreCutAt255Utf16UnitsAndMendedWhereInvalid) {
    EXPECT_EQ(clip_title(std::string(300, 'a')), std::string(255, 'a'));
    // A character outside the basic plane takes two units: half of it fits, and is replaced.
    EXPECT_EQ(clip_title(std::string(254, 'a') + "😀b"), std::string(254, 'a') + "\uFFFD");
    // 253 letters and the two units of the character make exactly 255, so it fits whole and only
    // the "b" is cut.
    EXPECT_EQ(clip_title(std::string(253, 'a') + "😀b"), std::string(253, 'a') + "😀");
    // A lone 0xE9 byte is Latin-1 and not valid UTF-8; it becomes the replacement character, so
    // the title can go into JSON.
    EXPECT_EQ(clip_title("caf\xE9"), "caf\uFFFD");
    // The tests read the cut title: a word past the cut does not hide the window.
    auto r = listed({window(1, std::string(255, 'a') + " Dialog")});
    EXPECT_EQ(r.size(), 1u);
}

TEST_F(WindowEnumerationTest, AListThatCannotBeReadFailsWithTheListingsText) {
    // The desktop's own reason does not reach the caller: a refusal and a missing window list give
    // the same fixed text.
    list.refuse("cannot open the X display \":9\"");
    auto r = enumerate_windows(&list, cache);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "Failed to enumerate windows");
    auto none = enumerate_windows(nullptr, cache);
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error(), "Failed to enumerate windows");
}

TEST_F(WindowEnumerationTest, ProcessNamesAndTheForegroundProcess) {
    EXPECT_EQ(get_process_name(&list, 100), "editor");
    EXPECT_EQ(get_process_path(&list, 100), "/usr/bin/editor");
    // Pid 5 has no executable in the fake. Here the answer is none; the word "Unknown" belongs to
    // the listing only.
    EXPECT_EQ(get_process_name(&list, 5), std::nullopt);
    EXPECT_EQ(get_process_path(&list, 5), std::nullopt);

    EXPECT_EQ(get_foreground_window_process_name(&list), std::nullopt);  // no window has the focus
    // The first number is the window and the second its process, where 0 stands for no process.
    // The steps go from no focus to a readable process, and each one before the last must give
    // none.
    list.set_active(platform::ActiveWindow{9, 0});
    EXPECT_EQ(get_foreground_window_process_name(&list), std::nullopt);  // it names no process
    list.set_active(platform::ActiveWindow{9, 5});
    EXPECT_EQ(get_foreground_window_process_name(&list), std::nullopt);  // one that cannot be read
    list.set_active(platform::ActiveWindow{9, 100});
    EXPECT_EQ(get_foreground_window_process_name(&list), "editor");
    EXPECT_EQ(get_foreground_window_process_name(nullptr), std::nullopt);
}

}  // namespace
}  // namespace velto::system::processes
