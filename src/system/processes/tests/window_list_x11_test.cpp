/*
 * Checks the X11 window list, and the enumeration on top of it, against a real display. A second
 * connection plays the applications and the window manager: it makes windows and sets the
 * properties these would set, and the code under test then reads the result back from the server.
 * The fixture keeps one desktop for the whole suite but gives each test its own client, window
 * list and icon cache. Because the display is shared, windows and root properties made by a test
 * have to be gone before the next one starts. The last cases feed damaged icon data and an
 * unreachable display to the same code.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "platform/linux/x11/x11_window_list.hpp"
#include "png_check.hpp"
#include "private_desktop.hpp"
#include "system/processes/icon_extraction.hpp"
#include "system/processes/window_enumeration.hpp"
// Xlib's macros come last.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace velto::system::processes {
namespace {

// A client of the test's own display that makes top-level windows as applications do.
class Client {
public:
    Client() {
        // A null name means the DISPLAY environment variable, so the test's display has to be
        // running and named there before a Client is constructed.
        display_ = XOpenDisplay(nullptr);
        if (display_ == nullptr) throw std::runtime_error("the client cannot open the display");
    }
    ~Client() { XCloseDisplay(display_); }

    ::Display* get() const { return display_; }
    ::Window root() const { return DefaultRootWindow(display_); }
    ::Atom atom(const char* name) { return XInternAtom(display_, name, False); }

    ::Window make(int x, int y, unsigned w, unsigned h, const std::string& title = {}, bool map = true) {
        ::Window win = XCreateSimpleWindow(display_, root(), x, y, w, h, 0, 0, 0);
        // Without a title the property is not set at all, which is what lets the WM_NAME test
        // reach the older property.
        if (!title.empty()) {
            XChangeProperty(display_, win, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
        }
        // Each window made here claims the test's own process, so its executable can be compared
        // with /proc/self/exe.
        set_cardinals(win, "_NET_WM_PID", XA_CARDINAL, {static_cast<long>(::getpid())});
        if (map) XMapWindow(display_, win);
        // Xlib buffers requests. Waiting until the server has handled them keeps a listing, which
        // asks separately, from running ahead of the changes.
        XSync(display_, False);
        return win;
    }
    void set_cardinals(::Window win, const char* name, ::Atom type, const std::vector<long>& values) {
        // With format 32 Xlib reads an array of long, 8 bytes each on 64-bit Linux, although the
        // property holds 32-bit items. The values must therefore be long, and the length counts
        // items, not bytes.
        XChangeProperty(display_, win, atom(name), type, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(values.data()), static_cast<int>(values.size()));
        XSync(display_, False);
    }
    void set_atoms(::Window win, const char* name, const std::vector<const char*>& values) {
        std::vector<long> atoms;
        for (const char* v : values) atoms.push_back(static_cast<long>(atom(v)));
        set_cardinals(win, name, XA_ATOM, atoms);
    }
    void set_latin1_name(::Window win, const std::string& latin1) {
        // The type STRING means Latin-1, so the bytes are sent as they are and not as UTF-8.
        XChangeProperty(display_, win, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(latin1.data()), static_cast<int>(latin1.size()));
        XSync(display_, False);
    }

private:
    ::Display* display_;
};

// One icon entry: its size, then every pixel in one colour.
void add_icon(std::vector<long>& value, long w, long h, unsigned long argb) {
    value.push_back(w);
    value.push_back(h);
    // A 16 by 16 entry takes 2 + 256 = 258 items. Entries follow one another without a separator,
    // so a reader finds the next one only through the size of the one before.
    value.insert(value.end(), static_cast<std::size_t>(w * h), static_cast<long>(argb));
}

// The cache belongs to the single test, so an icon remembered for the test executable in one test
// cannot answer in another, where the path is the same.
class WindowListX11Test : public ::testing::Test {
protected:
    static void SetUpTestSuite() { desktop_ = new velto::test::PrivateDesktop(); }
    static void TearDownTestSuite() {
        delete desktop_;
        desktop_ = nullptr;
    }

    void SetUp() override { list_ = platform::linux::x11::create_window_list(); }
    void TearDown() override {
        // Destroying a window destroys its children too, so only windows directly below the root
        // need to be in made_.
        for (::Window w : made_) XDestroyWindow(client_.get(), w);
        // Root properties outlive the windows they name. A client list left behind would make the
        // next test's listing follow old ids instead of the root's own children.
        XDeleteProperty(client_.get(), client_.root(), client_.atom("_NET_CLIENT_LIST"));
        XDeleteProperty(client_.get(), client_.root(), client_.atom("_NET_ACTIVE_WINDOW"));
        XSync(client_.get(), False);
    }

    ::Window make(int x, int y, unsigned w, unsigned h, const std::string& title = {}, bool map = true) {
        made_.push_back(client_.make(x, y, w, h, title, map));
        return made_.back();
    }

    std::vector<WindowProcess> listed() {
        auto r = enumerate_windows(list_.get(), cache_);
        // The message is evaluated only when the check fails, so error() is not called on a
        // successful result. The failure does not stop the test; the caller goes on with an empty
        // list.
        EXPECT_TRUE(r) << r.error();
        return r ? *r : std::vector<WindowProcess>{};
    }

    static std::set<std::string> titles(const std::vector<WindowProcess>& windows) {
        std::set<std::string> out;
        for (const auto& w : windows) out.insert(w.title);
        return out;
    }

    static velto::test::PrivateDesktop* desktop_;
    // Constructed with the fixture, after SetUpTestSuite and before SetUp, so the desktop is
    // already there when it connects.
    Client client_;
    std::unique_ptr<platform::WindowList> list_;
    IconCache cache_;
    std::vector<::Window> made_;
};
velto::test::PrivateDesktop* WindowListX11Test::desktop_ = nullptr;

// Each window that must be missing breaks one rule of is_listed, while its other values would let
// it through, so a rule that stops working shows up as an extra title.
TEST_F(WindowListX11Test, WithoutAWindowManagerTheRootsWindowsAreFiltered) {
    make(10, 10, 400, 300, "Editor");
    make(20, 20, 400, 300, "Save Dialog");
    make(30, 30, 400, 300, "TOOLTIP");
    make(40, 40, 400, 300, "Program Manager");
    // Stays listed: "desktop" is excluded only as the whole title, unlike "dialog" or "tooltip",
    // which count anywhere in it.
    make(50, 50, 400, 300, "My Desktop");
    make(60, 60, 400, 300, "   ");
    make(70, 70, 400, 300);  // no title
    // One pixel below the smallest listed width of 200.
    make(80, 80, 199, 500, "Narrow");
    make(90, 90, 400, 300, "Never shown", false);
    const ::Window transient = make(100, 100, 400, 300, "Find and replace");
    // The hint makes "Editor", the first window made, the owner of this one.
    XSetTransientForHint(client_.get(), transient, made_.front());
    const ::Window palette = make(110, 110, 400, 300, "Palette");
    client_.set_atoms(palette, "_NET_WM_WINDOW_TYPE", {"_NET_WM_WINDOW_TYPE_UTILITY"});
    // Minimised: unmapped, with the iconic WM_STATE a window manager leaves on it.
    const ::Window iconic = make(120, 120, 150, 50, "Minimised", false);
    // The property's type is the WM_STATE atom itself; the values are the state and the icon
    // window, here none. At 150 by 50 the window also shows that the minimum size does not apply
    // to minimised ones.
    client_.set_cardinals(iconic, "WM_STATE", client_.atom("WM_STATE"), {IconicState, 0});
    XSync(client_.get(), False);

    EXPECT_EQ(titles(listed()), (std::set<std::string>{"Editor", "My Desktop", "Minimised"}));
}

TEST_F(WindowListX11Test, AnEntryNamesTheWindowItsProcessAndItsRectangle) {
    const ::Window w = make(33, 44, 420, 310, "Übersicht — 😀");
    auto r = listed();
    ASSERT_EQ(r.size(), 1u);
    char handle[32];
    // Built without format_handle, so the expected text does not depend on the code under test.
    std::snprintf(handle, sizeof handle, "0x%08lX", w);
    EXPECT_EQ(r[0].hwnd, handle);
    EXPECT_EQ(r[0].pid, static_cast<std::uint32_t>(::getpid()));
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    EXPECT_EQ(r[0].executable_path, self);
    EXPECT_EQ(r[0].process_name, std::filesystem::path(self).filename().string());
    EXPECT_EQ(r[0].title, "Übersicht — 😀");
    // The window has no border and sits directly below the root, so its position and size are the
    // ones it was made with.
    EXPECT_EQ(r[0].x, 33);
    EXPECT_EQ(r[0].y, 44);
    EXPECT_EQ(r[0].width, 420u);
    EXPECT_EQ(r[0].height, 310u);
    EXPECT_EQ(r[0].icon, std::nullopt);  // it carries none
}

TEST_F(WindowListX11Test, TheOldTitlePropertyIsReadWhenTheNewOneIsMissing) {
    const ::Window w = make(0, 0, 400, 300);
    // E9 is é in Latin-1 but not valid UTF-8 by itself; the listed title must hold the two bytes
    // C3 A9.
    client_.set_latin1_name(w, "Caf\xE9");
    auto r = listed();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].title, "Café");
}

TEST_F(WindowListX11Test, TheClientListAndTheFrameAreTheWindowManagers) {
    const ::Window framed = make(100, 50, 400, 300, "Framed");
    const ::Window hidden = make(0, 0, 400, 300, "Hidden");
    make(0, 0, 400, 300, "Not managed");
    // The order is left, right, top, bottom.
    client_.set_cardinals(framed, "_NET_FRAME_EXTENTS", XA_CARDINAL, {4, 6, 20, 2});
    // The hidden state is deliberately not the first atom, so the whole list has to be searched.
    // The window is unmapped next and needs this state to be listed.
    client_.set_atoms(hidden, "_NET_WM_STATE", {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_HIDDEN"});
    XUnmapWindow(client_.get(), hidden);
    // On another workspace: the window manager has hidden the frame, the window is still mapped.
    const ::Window frame = make(0, 0, 500, 400, {}, false);
    // Made through the client and not recorded: it becomes a child of the frame and goes with it.
    // A second destroy in TearDown would hit an id that no longer exists.
    const ::Window elsewhere = client_.make(0, 0, 400, 300, "Elsewhere");
    XReparentWindow(client_.get(), elsewhere, frame, 5, 5);
    XMapWindow(client_.get(), elsewhere);
    XSync(client_.get(), False);
    // From here the list decides which windows count, so "Not managed" drops out although it is
    // mapped, titled and large enough.
    client_.set_cardinals(client_.root(), "_NET_CLIENT_LIST", XA_WINDOW,
                          {static_cast<long>(framed), static_cast<long>(hidden), static_cast<long>(elsewhere)});

    auto r = listed();
    EXPECT_EQ(titles(r), (std::set<std::string>{"Framed", "Hidden", "Elsewhere"}));
    for (const auto& w : r) {
        if (w.title != "Framed") continue;
        // The frame is added on all sides: x 100 - 4, y 50 - 20, width 400 + 4 + 6 and height 300
        // + 20 + 2.
        EXPECT_EQ(w.x, 96);
        EXPECT_EQ(w.y, 30);
        EXPECT_EQ(w.width, 410u);
        EXPECT_EQ(w.height, 322u);
    }
}

TEST_F(WindowListX11Test, TheIconNearest32IsMadeIntoAPngAndRemembered) {
    const ::Window w = make(0, 0, 400, 300, "Painter");
    std::vector<long> icon;
    add_icon(icon, 16, 16, 0xFF0000FF);
    // The other two sizes are both 16 pixels away from 32.
    add_icon(icon, 34, 34, 0x80FF8000);  // nearest: 2 pixels off
    add_icon(icon, 48, 48, 0xFF00FF00);
    client_.set_cardinals(w, "_NET_WM_ICON", XA_CARDINAL, icon);

    auto r = listed();
    ASSERT_EQ(r.size(), 1u);
    ASSERT_TRUE(r[0].icon);
    auto png = test::decode_data_url(*r[0].icon);
    ASSERT_TRUE(png);
    EXPECT_EQ(png->width, 34u);
    EXPECT_EQ(png->height, 34u);
    // The property holds ARGB and the PNG RGBA: 0x80FF8000 has alpha 80, red FF, green 80 and blue
    // 00, so alpha moves to the end.
    EXPECT_EQ(std::vector<std::uint8_t>(png->rgba.begin(), png->rgba.begin() + 4),
              (std::vector<std::uint8_t>{0xFF, 0x80, 0x00, 0x80}));

    // Another icon now: the executable's is known already.
    client_.set_cardinals(w, "_NET_WM_ICON", XA_CARDINAL, {1, 1, static_cast<long>(0xFFFFFFFFul)});
    EXPECT_EQ(listed()[0].icon, r[0].icon);
    // The lookup by path uses the same cache and needs no window to find the icon.
    EXPECT_EQ(get_icon_for_executable(list_.get(), *r[0].executable_path, cache_), r[0].icon);
}

TEST_F(WindowListX11Test, TheForegroundProcessIsTheActiveWindowsOrTheFocusedOnes) {
    const std::string self = std::filesystem::path(std::filesystem::read_symlink("/proc/self/exe")).filename();
    const ::Window w = make(0, 0, 400, 300, "Focused");
    // No window manager: the focus, on a child of the window, leads to the window's process.
    ::Window child = XCreateSimpleWindow(client_.get(), w, 0, 0, 10, 10, 0, 0, 0);
    // The child is made without a process id, so the process can only be found by going up to its
    // parent.
    XMapWindow(client_.get(), child);
    XSync(client_.get(), False);
    // The server refuses the focus to a window that is not viewable, so parent and child are
    // mapped first.
    XSetInputFocus(client_.get(), child, RevertToParent, CurrentTime);
    XSync(client_.get(), False);
    EXPECT_EQ(get_foreground_window_process_name(list_.get()), self);

    // A window manager says which window is active; 0 is none.
    const ::Window other = XCreateSimpleWindow(client_.get(), client_.root(), 0, 0, 10, 10, 0, 0, 0);
    made_.push_back(other);
    client_.set_cardinals(client_.root(), "_NET_ACTIVE_WINDOW", XA_WINDOW, {static_cast<long>(other)});
    // The focus is still on the child, so falling back to it would give the test's own name. Once
    // the property exists, it alone decides.
    EXPECT_EQ(get_foreground_window_process_name(list_.get()), std::nullopt);  // it names no process
    client_.set_cardinals(client_.root(), "_NET_ACTIVE_WINDOW", XA_WINDOW, {0});
    EXPECT_EQ(get_foreground_window_process_name(list_.get()), std::nullopt);
    client_.set_cardinals(client_.root(), "_NET_ACTIVE_WINDOW", XA_WINDOW, {static_cast<long>(w)});
    EXPECT_EQ(get_foreground_window_process_name(list_.get()), self);
}

TEST_F(WindowListX11Test, AWindowThatGoesAwayIsLeftOutAndABrokenIconIsNone) {
    const ::Window w = make(0, 0, 400, 300, "Going");
    // The second id stands for a window destroyed after the list was written. Requests on it end
    // in an X error, which Xlib's default handler answers by ending the process, so the reader has
    // to survive it and keep the other entry.
    client_.set_cardinals(client_.root(), "_NET_CLIENT_LIST", XA_WINDOW, {static_cast<long>(w), 0x7ffff0});
    EXPECT_EQ(titles(listed()), (std::set<std::string>{"Going"}));

    // Sizes larger than the pixels that follow.
    const std::vector<std::uint32_t> short_icon = {4, 4, 1, 2, 3};
    // 4 by 4 needs 16 pixels and only 3 follow.
    EXPECT_EQ(platform::linux::x11::pick_icon(short_icon.data(), short_icon.size()), std::nullopt);
    const std::vector<std::uint32_t> zero = {0, 5};
    EXPECT_EQ(platform::linux::x11::pick_icon(zero.data(), zero.size()), std::nullopt);
    // A whole entry followed by a broken one: the whole one is used.
    const std::vector<std::uint32_t> then_broken = {1, 1, 0xFF123456, 9, 9, 1};
    auto icon = platform::linux::x11::pick_icon(then_broken.data(), then_broken.size());
    ASSERT_TRUE(icon);
    // The first entry takes 3 items; the second claims 81 pixels and has one.
    EXPECT_EQ(icon->argb, std::vector<std::uint32_t>{0xFF123456});
}

TEST_F(WindowListX11Test, ADisplayThatCannotBeOpenedFailsTheListing) {
    // Creating the list does not report the failure; it surfaces when the windows are asked for.
    auto unreachable = platform::linux::x11::create_window_list(":987");
    auto r = enumerate_windows(unreachable.get(), cache_);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "Failed to enumerate windows");
}

}  // namespace
}  // namespace velto::system::processes
