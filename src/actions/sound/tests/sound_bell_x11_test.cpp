// With no sound to be heard, the sound arm rings the bell of a real X display.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "actions/arms.hpp"
#include "engine/context.hpp"
#include "platform/platform.hpp"
#include "private_desktop.hpp"
#include "sound_env.hpp"

// After the program's headers: Xlib's macros (KeyPress, None …) clash with their names.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace velto::actions::sound {
namespace {

// Counts the bells the server reports: XKB sends BellNotify for every bell rung, core
// XBell requests included.
class BellListener {
public:
    BellListener() {
        int major = XkbMajorVersion, minor = XkbMinorVersion, reason = 0;
        display_ = XkbOpenDisplay(nullptr, &event_base_, nullptr, &major, &minor, &reason);
        if (display_ == nullptr) throw std::runtime_error("no XKB on the test display");
        XkbSelectEvents(display_, XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask);
        XSync(display_, False);
    }
    ~BellListener() { XCloseDisplay(display_); }
    BellListener(const BellListener&) = delete;
    BellListener& operator=(const BellListener&) = delete;

    // The bells reported so far. The arm's bell has reached the server once the arm has
    // returned (it waits for the server's reply), so one round trip here brings its event.
    int rung() {
        XSync(display_, False);
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == event_base_ && reinterpret_cast<XkbEvent&>(event).any.xkb_type == XkbBellNotify) ++bells_;
        }
        return bells_;
    }

private:
    ::Display* display_ = nullptr;
    int event_base_ = 0;
    int bells_ = 0;
};

engine::ActionResult run_sound(engine::Catalogue& catalogue, platform::Platform& platform, const char* name) {
    engine::MacroAction a;
    a.id = "s";
    a.action_type = "play-sound-category";
    a.parameters = {{"selectedSound", name}};
    engine::RunContext ctx{catalogue};
    ctx.platform = &platform;
    return catalogue.dispatch(a, ctx);
}

TEST(SoundBell, WithNoSoundToBeHeardTheArmRingsTheDisplaysBellAndSucceeds) {
    velto::test::PrivateDesktop desktop;
    velto::test::TempDir dir;
    test::silence_sound(dir.path());
    engine::Catalogue catalogue;
    attach_action_arms(catalogue);
    platform::Platform platform;
    platform.sound = platform::create_sound();
    BellListener bells;

    // A theme sound that cannot be played, then a name that has none.
    auto alarm = run_sound(catalogue, platform, "alarm");
    ASSERT_TRUE(alarm) << alarm.error().to_string();
    EXPECT_EQ(alarm->message, "Sound alarm played successfully");
    EXPECT_EQ(bells.rung(), 1);

    auto other = run_sound(catalogue, platform, "Alarm");
    ASSERT_TRUE(other) << other.error().to_string();
    EXPECT_EQ(other->message, "Sound Alarm played successfully");
    EXPECT_EQ(bells.rung(), 2);

    // "silent" rings nothing.
    ASSERT_TRUE(run_sound(catalogue, platform, "silent"));
    EXPECT_EQ(bells.rung(), 2);
}

}  // namespace
}  // namespace velto::actions::sound
