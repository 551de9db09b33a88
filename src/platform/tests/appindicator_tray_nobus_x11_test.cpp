// The tray on a display with no session bus at all: still created, icon still written.
#include <gtk/gtk.h>

#include <gtest/gtest.h>

#include "platform/linux/appindicator_tray.hpp"
#include "private_desktop.hpp"

using namespace velto::platform;

TEST(TrayWithoutABus, IsCreatedAndWritesItsIcon) {
    velto::test::PrivateDesktop desktop;  // its bus address leads nowhere
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    TrayOptions options;
    options.id = "velto-tray";
    options.tooltip = "Velto";
    options.icon = RgbaImage{2, 2, std::vector<std::uint8_t>(16, 0x80)};
    auto tray = create_tray(options);
    ASSERT_TRUE(tray.has_value()) << tray.error();
    EXPECT_TRUE(std::filesystem::exists(desktop.folder("cache") / "com.velto.app" / "velto-tray.png"));
    for (int i = 0; i < 50; ++i) g_main_context_iteration(nullptr, FALSE);  // let it try the bus and give up

    options.icon = RgbaImage{4, 4, std::vector<std::uint8_t>(10)};
    auto refused = create_tray(options);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), "The tray icon holds 10 bytes, not 4x4 RGBA pixels");
}
