/*
 * Checks setup_tray against a fake tray host, so no real notification area is needed. Recorder
 * supplies actions that log their names, the host's factory receives the options setup_tray
 * builds, and the tests read those options back or send clicks through host.last() and compare the
 * log. The last test covers a refusing factory and actions left empty.
 */
#include "platform/tray_setup.hpp"

#include <gtest/gtest.h>

#include "platform/fake/fake_tray.hpp"

using namespace velto::platform;

namespace {

// The lambdas hold a pointer to this Recorder, so it must stay alive and in place while a tray
// built from its actions can still be clicked.
struct Recorder {
    std::vector<std::string> calls;
    TrayActions actions() {
        return {[this] { calls.push_back("show_main"); }, [this] { calls.push_back("toggle_overlay"); },
                [this] { calls.push_back("quit_requested"); }};
    }
};

// Two pixels in one row at four bytes each, hence eight bytes.
RgbaImage quill() { return {2, 1, {1, 2, 3, 4, 5, 6, 7, 8}}; }

}  // namespace

TEST(TraySetup, BuildsTheIconWithItsThreeItemsInOrder) {
    fake::FakeTrayHost host;
    Recorder rec;
    auto tray = setup_tray(quill(), rec.actions(), host.factory());
    ASSERT_TRUE(tray.has_value()) << tray.error();
    ASSERT_EQ(host.created(), 1);
    const TrayOptions& o = host.last()->options();
    EXPECT_EQ((*tray)->id(), "velto-tray");
    EXPECT_EQ(o.tooltip, "Velto");
    ASSERT_TRUE(o.icon.has_value());
    EXPECT_EQ(o.icon->pixels, quill().pixels);
    ASSERT_EQ(o.menu.size(), 3u);
    EXPECT_EQ(o.menu[0].id, "open-main");
    EXPECT_EQ(o.menu[0].label, "Ouvrir Velto");
    EXPECT_EQ(o.menu[1].id, "toggle-overlay");
    EXPECT_EQ(o.menu[1].label, "Afficher / masquer l\xE2\x80\x99overlay");  // typographic apostrophe
    EXPECT_EQ(o.menu[2].id, "quit");
    EXPECT_EQ(o.menu[2].label, "Quitter Velto");
    EXPECT_EQ(o.secondary_activate_item, "open-main");
    EXPECT_TRUE(rec.calls.empty()) << "building does nothing else";

    auto no_picture = setup_tray(std::nullopt, rec.actions(), host.factory());
    ASSERT_TRUE(no_picture.has_value());
    EXPECT_FALSE(host.last()->options().icon.has_value());
}

TEST(TraySetup, EachClickDoesWhatItsItemSays) {
    // Calls are compared in order: quit must log quit_requested before show_main. Ids match
    // exactly, so "Quit" with a capital does nothing.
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
        auto tray = setup_tray(quill(), rec.actions(), host.factory());
        ASSERT_TRUE(tray.has_value());
        host.last()->click(id);
        EXPECT_EQ(rec.calls, expected);
    }
    fake::FakeTrayHost host;
    Recorder rec;
    auto tray = setup_tray(quill(), rec.actions(), host.factory());
    host.last()->activate_secondary();
    EXPECT_EQ(rec.calls, std::vector<std::string>{"show_main"}) << "the middle click stands for the left click";
}

TEST(TraySetup, PassesOnTheSystemsRefusalAndToleratesMissingActions) {
    fake::FakeTrayHost host;
    host.refuse_with("no tray here");
    auto refused = setup_tray(quill(), {}, host.factory());
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), "no tray here");

    fake::FakeTrayHost ok_host;
    auto tray = setup_tray(std::nullopt, {}, ok_host.factory());
    ASSERT_TRUE(tray.has_value());
    // Calling an empty std::function throws std::bad_function_call, so reaching the end of the
    // test shows that missing actions are skipped.
    for (const char* id : {"open-main", "toggle-overlay", "quit"}) ok_host.last()->click(id);
    ok_host.last()->activate_secondary();
}
