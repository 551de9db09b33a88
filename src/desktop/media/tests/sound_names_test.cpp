// The sound a notification asks the desktop for, by the name the editors offer.

#include <gtest/gtest.h>

#include "desktop/media/sound_names.hpp"

namespace velto::desktop::media {
namespace {

TEST(SoundNames, ANotificationAsksForTheNamesThemeSound) {
    EXPECT_EQ(notification_sound_for("call2"), "phone-incoming-call");
    EXPECT_EQ(notification_sound_for("silent"), "silent");
    for (const char* other : {"Alarm", "", "beep"}) {
        EXPECT_EQ(notification_sound_for(other), "message") << other;
    }
}

}  // namespace
}  // namespace velto::desktop::media
