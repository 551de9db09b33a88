/*
 * Checks the tray's menu and click handling without a desktop: make() passes the result of
 * tray_options to a fake host's factory, and the tests read the options back or click items
 * through host.last(). Recorder supplies actions that append their names to a list, so a test can
 * compare which actions ran and in what order. The actions that setup_tray binds to the shell are
 * not exercised here.
 */
#include "app/windows/tray_menu.hpp"

#include <gtest/gtest.h>

#include "platform/fake/fake_tray.hpp"

using namespace velto::app;
using velto::platform::RgbaImage;
using velto::platform::TrayOptions;
namespace fake = velto::platform::fake;

namespace {

// The actions capture this, so a Recorder must stay in place and outlive the tray; the tests that
// use one declare it before the tray, which is therefore destroyed first.
struct Recorder {
    std::vector<std::string> calls;
    windows::TrayActions actions() {
        return {[this] { calls.push_back("show_main"); }, [this] { calls.push_back("toggle_overlay"); },
                [this] { calls.push_back("quit_requested"); }};
    }
};

// Two pixels by one at four bytes each give the 8 bytes listed.
RgbaImage quill() { return {2, 1, {1, 2, 3, 4, 5, 6, 7, 8}}; }

// The tray as the system would make it from the options; host.last() is it.
std::unique_ptr<velto::platform::Tray> make(fake::FakeTrayHost& host, std::optional<RgbaImage> icon,
                                            windows::TrayActions actions) {
    auto tray = host.factory()(windows::tray_options(std::move(icon), std::move(actions)));
    EXPECT_TRUE(tray.has_value());
    return tray ? std::move(*tray) : nullptr;
}

}  // namespace

TEST(TrayMenu, TheIconWithItsThreeItemsInOrder) {
    fake::FakeTrayHost host;
    Recorder rec;
    auto tray = make(host, quill(), rec.actions());
    const TrayOptions& o = host.last()->options();
    EXPECT_EQ(o.id, "velto-tray");
    EXPECT_EQ(o.tooltip, "Velto");
    ASSERT_TRUE(o.icon.has_value());
    EXPECT_EQ(o.icon->pixels, quill().pixels);
    ASSERT_EQ(o.menu.size(), 3u);
    EXPECT_EQ(o.menu[0].id, "open-main");
    EXPECT_EQ(o.menu[0].label, "Ouvrir Velto");
    EXPECT_EQ(o.menu[1].id, "toggle-overlay");
    // The bytes E2 80 99 are U+2019 in UTF-8; the last escape ends at the o, which is no hex
    // digit.
    EXPECT_EQ(o.menu[1].label, "Afficher / masquer l\xE2\x80\x99overlay");  // typographic apostrophe
    EXPECT_EQ(o.menu[2].id, "quit");
    EXPECT_EQ(o.menu[2].label, "Quitter Velto");
    EXPECT_EQ(o.secondary_activate_item, "open-main");
    EXPECT_TRUE(rec.calls.empty()) << "building does nothing else";

    auto no_picture = make(host, std::nullopt, rec.actions());
    EXPECT_FALSE(host.last()->options().icon.has_value());
}

TEST(TrayMenu, EachClickDoesWhatItsItemSays) {
    // Ids match exactly, case included, so Quit runs nothing, while quit records two calls, the
    // request first.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"open-main", {"show_main"}},
        {"toggle-overlay", {"toggle_overlay"}},
        {"quit", {"quit_requested", "show_main"}},
        {"Quit", {}},
        {"", {}},
        {"something-else", {}},
    };
    for (const auto& [id, expected] : cases) {
        SCOPED_TRACE(id);
        fake::FakeTrayHost host;
        Recorder rec;
        auto tray = make(host, quill(), rec.actions());
        host.last()->click(id);
        EXPECT_EQ(rec.calls, expected);
    }
    fake::FakeTrayHost host;
    Recorder rec;
    auto tray = make(host, quill(), rec.actions());
    host.last()->activate_secondary();
    EXPECT_EQ(rec.calls, std::vector<std::string>{"show_main"}) << "the middle click stands for the left click";
}

TEST(TrayMenu, MissingActionsDoNothing) {
    fake::FakeTrayHost host;
    auto tray = make(host, std::nullopt, {});
    // Calling an empty std::function throws, so merely getting through these clicks shows that
    // unset actions are skipped.
    for (const char* id : {"open-main", "toggle-overlay", "quit"}) host.last()->click(id);
    host.last()->activate_secondary();
}
