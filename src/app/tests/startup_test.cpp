#include <gtest/gtest.h>

#include <map>

#include "core/executions.hpp"
#include "desktop/icon.hpp"
#include "shell/navigation.hpp"
#include "shell/paths.hpp"
#include "shell/shell.hpp"
#include "startup/setup.hpp"

namespace {

using namespace velto::shell;

TEST(StartHidden, OnlyTheExactFlagOrAPendingLaunch) {
    velto::PendingDesktopLaunch none;
    struct Case {
        std::vector<std::string> args;
        bool hidden;
    } cases[] = {
        {{"velto"}, false},
        {{"velto", "--minimized"}, true},
        {{"velto", "--run-macro", "m", "--minimized"}, true},
        {{"velto", "--Minimized"}, false},
        {{"velto", "--minimized=true"}, false},
        {{"velto", " --minimized"}, false},
        {{"--minimized"}, true},  // the program path takes part in the search
    };
    for (const auto& c : cases) EXPECT_EQ(starts_hidden(c.args, none), c.hidden) << testing::PrintToString(c.args);

    velto::PendingDesktopLaunch pending(velto::DesktopMacroLaunch{"m-1", false});
    EXPECT_TRUE(starts_hidden({"velto"}, pending));
}

TEST(Paths, ApplicationDataFolderFollowsXdgRules) {
    auto env = [](std::map<std::string, std::string> vars) -> EnvLookup {
        return [vars](const char* name) -> std::optional<std::string> {
            auto it = vars.find(name);
            return it == vars.end() ? std::nullopt : std::optional(it->second);
        };
    };
    EXPECT_EQ(app_data_dir_from(env({{"XDG_DATA_HOME", "/x/data"}, {"HOME", "/home/u"}})).value(),
              "/x/data/com.velto.app");
    EXPECT_EQ(app_data_dir_from(env({{"HOME", "/home/u"}})).value(), "/home/u/.local/share/com.velto.app");
    EXPECT_EQ(app_data_dir_from(env({{"XDG_DATA_HOME", ""}, {"HOME", "/home/u"}})).value(),
              "/home/u/.local/share/com.velto.app");
    EXPECT_EQ(app_data_dir_from(env({{"XDG_DATA_HOME", "relative"}, {"HOME", "/home/u"}})).value(),
              "/home/u/.local/share/com.velto.app");
    EXPECT_EQ(app_cache_dir_from(env({{"HOME", "/home/u"}})).value(), "/home/u/.cache/com.velto.app");
}

TEST(PageAddress, RootForTheMainPageOtherwiseAsGiven) {
    EXPECT_EQ(page_url("index.html"), "velto://localhost/");
    EXPECT_EQ(page_url("index.html?overlay=1"), "velto://localhost/index.html?overlay=1");
    EXPECT_TRUE(is_our_origin("velto://localhost/"));
    EXPECT_TRUE(is_our_origin("velto://localhost"));
    EXPECT_TRUE(is_our_origin("velto://localhost/assets/a.js?x#y"));
    EXPECT_FALSE(is_our_origin("velto://localhost.evil.example/"));
    EXPECT_FALSE(is_our_origin("velto://localhost:8080/"));
    EXPECT_FALSE(is_our_origin("https://localhost/"));
    EXPECT_FALSE(is_our_origin("about:blank"));
}

TEST(Icon, PurpleQuillOnTransparentGround) {
    auto rgba = quill_icon_rgba();
    ASSERT_EQ(rgba.size(), 4096u);
    auto alpha = [&](int x, int y) { return rgba[(y * 32 + x) * 4 + 3]; };
    EXPECT_EQ(alpha(0, 0), 0);    // corners away from the quill stay clear
    EXPECT_EQ(alpha(31, 31), 0);
    int purple = 0;
    for (std::size_t i = 0; i < rgba.size(); i += 4)
        if (rgba[i + 3] == 255 && rgba[i + 2] > rgba[i + 1] + 60 && rgba[i] > rgba[i + 1]) ++purple;
    EXPECT_GT(purple, 60);
}

}  // namespace

namespace {

TEST(Navigation, OnlyOurOriginInTheTopFrameAndUserLinksGoOutside) {
    using velto::shell::judge_navigation;
    using velto::shell::NavigationKind;
    struct Case {
        NavigationKind kind;
        const char* uri;
        bool main_frame;
        bool gesture;
        bool allow;
        bool outside;
    } cases[] = {
        {NavigationKind::Navigation, "velto://localhost/macros", false, false, true, false},
        {NavigationKind::Navigation, "https://example.org/help", false, true, false, true},
        {NavigationKind::Navigation, "https://example.org/help", false, false, false, false},  // script, not the user
        {NavigationKind::Navigation, "mailto:someone@example.org", false, true, false, true},
        {NavigationKind::Navigation, "file:///etc/passwd", false, true, false, false},
        {NavigationKind::Navigation, "javascript:alert(1)", false, true, false, false},
        {NavigationKind::Navigation, "about:blank", false, true, false, false},
        {NavigationKind::Navigation, "velto://localhost.example.org/", false, true, false, false},
        {NavigationKind::NewWindow, "velto://localhost/", false, true, false, false},
        {NavigationKind::NewWindow, "https://example.org/", false, true, false, true},
        {NavigationKind::Response, "", true, false, true, false},
        {NavigationKind::Response, "", false, false, false, false},  // a frame's document
    };
    for (const auto& c : cases) {
        auto v = judge_navigation(c.kind, c.uri, c.main_frame, c.gesture);
        EXPECT_EQ(v.allow, c.allow) << c.uri;
        EXPECT_EQ(v.open_outside, c.outside) << c.uri;
    }
}

}  // namespace
