// The X clipboard against a private display and clients of the test's own: one that asks
// for the CLIPBOARD selection as any paste does, and one that owns it.
#include <gtest/gtest.h>
// After gtest: Xlib defines None and Bool as macros.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/linux/x11/process.hpp"
#include "platform/linux/x11/x11_clipboard.hpp"
#include "private_desktop.hpp"

namespace velto::platform::linux::x11 {
namespace {

using Clock = std::chrono::steady_clock;

// Waits for an event of `type` for `window`, up to the deadline.
bool wait_event(::Display* d, ::Window window, int type, XEvent& out, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    for (;;) {
        while (XPending(d) > 0) {
            XNextEvent(d, &out);
            if (out.type == type && out.xany.window == window) return true;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd p{ConnectionNumber(d), POLLIN, 0};
        ::poll(&p, 1, static_cast<int>(left));
    }
}

struct Reply {
    std::string type;
    std::string bytes;
    std::vector<std::string> atoms;
};

// A paste as another program makes it: convert CLIPBOARD to `target`, read the property.
std::optional<Reply> request(const char* target, std::chrono::milliseconds limit = std::chrono::seconds(3)) {
    ::Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) return std::nullopt;
    ::Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    ::Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
    ::Atom property = XInternAtom(d, "TEST_PASTE", False);
    XConvertSelection(d, clipboard, XInternAtom(d, target, False), property, w, CurrentTime);
    XFlush(d);
    XEvent e;
    std::optional<Reply> reply;
    if (wait_event(d, w, SelectionNotify, e, limit) && e.xselection.property != 0) {
        ::Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        XGetWindowProperty(d, w, property, 0, 1 << 24, True, AnyPropertyType, &type, &format, &count, &after, &data);
        reply.emplace();
        if (char* name = XGetAtomName(d, type)) {
            reply->type = name;
            XFree(name);
        }
        if (format == 8) reply->bytes.assign(reinterpret_cast<char*>(data), count);
        if (format == 32 && type == XA_ATOM) {
            auto* atoms = reinterpret_cast<::Atom*>(data);
            for (unsigned long i = 0; i < count; ++i) {
                char* name = XGetAtomName(d, atoms[i]);
                reply->atoms.emplace_back(name);
                XFree(name);
            }
        }
        if (data != nullptr) XFree(data);
    }
    XCloseDisplay(d);
    return reply;
}

// Another program owning the clipboard. Silent: it takes the selection and never answers.
class ForeignOwner {
public:
    ForeignOwner(std::string text, bool silent) : text_(std::move(text)), silent_(silent) {
        d_ = XOpenDisplay(nullptr);
        w_ = XCreateSimpleWindow(d_, DefaultRootWindow(d_), 0, 0, 1, 1, 0, 0, 0);
        XSelectInput(d_, w_, PropertyChangeMask);
        // A server time to own from: the time of a property change of our own.
        XChangeProperty(d_, w_, XA_WM_NAME, XA_STRING, 8, PropModeReplace, nullptr, 0);
        XEvent e;
        wait_event(d_, w_, PropertyNotify, e, std::chrono::seconds(3));
        XSetSelectionOwner(d_, XInternAtom(d_, "CLIPBOARD", False), w_, e.xproperty.time);
        XSync(d_, False);
        if (!silent_) serving_ = std::thread([this] { serve(); });
    }
    ~ForeignOwner() {
        stop_ = true;
        if (serving_.joinable()) serving_.join();
        XCloseDisplay(d_);
    }
    bool owns() { return XGetSelectionOwner(d_, XInternAtom(d_, "CLIPBOARD", False)) == w_; }

private:
    void serve() {
        const ::Atom utf8 = XInternAtom(d_, "UTF8_STRING", False);
        while (!stop_) {
            XEvent e;
            if (!wait_event(d_, w_, SelectionRequest, e, std::chrono::milliseconds(50))) continue;
            const XSelectionRequestEvent& r = e.xselectionrequest;
            XSelectionEvent reply{};
            reply.type = SelectionNotify;
            reply.requestor = r.requestor;
            reply.selection = r.selection;
            reply.target = r.target;
            reply.time = r.time;
            if (r.target == utf8) {
                XChangeProperty(d_, r.requestor, r.property, utf8, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(text_.data()), static_cast<int>(text_.size()));
                reply.property = r.property;
            }
            XSendEvent(d_, r.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
            XFlush(d_);
        }
    }

    std::string text_;
    bool silent_;
    ::Display* d_ = nullptr;
    ::Window w_ = 0;
    std::atomic<bool> stop_{false};
    std::thread serving_;
};

class X11ClipboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        desktop_ = std::make_unique<test::PrivateDesktop>();
        init_threads();
        auto opened = X11Clipboard::open();
        ASSERT_TRUE(opened.has_value()) << opened.error();
        clipboard_ = std::move(*opened);
    }
    void TearDown() override {
        clipboard_.reset();
        desktop_.reset();
    }

    std::unique_ptr<test::PrivateDesktop> desktop_;
    std::unique_ptr<X11Clipboard> clipboard_;
};

const std::string kText = "héllo €😀 wörld";

TEST_F(X11ClipboardTest, TextSetHereIsServedToOtherProgramsAfterTheCallReturned) {
    ASSERT_TRUE(clipboard_->set_text(kText));
    for (const char* target : {"UTF8_STRING", "text/plain;charset=utf-8", "TEXT"}) {
        SCOPED_TRACE(target);
        auto reply = request(target);
        ASSERT_TRUE(reply.has_value());
        EXPECT_EQ(reply->bytes, kText);
    }
    // STRING is ISO 8859-1: é stays é, what lies beyond it becomes "?".
    auto latin1 = request("STRING");
    ASSERT_TRUE(latin1.has_value());
    EXPECT_EQ(latin1->type, "STRING");
    EXPECT_EQ(latin1->bytes, "h\xe9llo ?? w\xf6rld");

    auto targets = request("TARGETS");
    ASSERT_TRUE(targets.has_value());
    for (const char* t : {"TARGETS", "TIMESTAMP", "UTF8_STRING", "STRING"}) {
        EXPECT_NE(std::find(targets->atoms.begin(), targets->atoms.end(), t), targets->atoms.end()) << t;
    }
    auto timestamp = request("TIMESTAMP");
    ASSERT_TRUE(timestamp.has_value());
    EXPECT_EQ(timestamp->type, "INTEGER");

    // An image is not offered: the request is refused, not answered with text.
    EXPECT_FALSE(request("image/png").has_value());
    // Our own read answers from memory.
    EXPECT_EQ(clipboard_->text(), kText);
}

// Typing per character sets one text after the other, each followed by a paste that a busy
// program asks for late. The next text waits for that request, so the paste gets the text
// it was meant for, not the one after it.
TEST_F(X11ClipboardTest, ANewTextWaitsUntilASlowPasteFetchedThePreviousOne) {
    ASSERT_TRUE(clipboard_->set_text("first"));
    std::atomic<bool> second_set{false};
    std::thread next([&] {
        EXPECT_TRUE(clipboard_->set_text("second"));
        second_set = true;
    });
    // The program handling the paste is slow: it asks 400 ms after the text was set.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    auto late = request("UTF8_STRING");
    next.join();
    ASSERT_TRUE(late.has_value());
    EXPECT_EQ(late->bytes, "first");
    EXPECT_TRUE(second_set);
    auto after = request("UTF8_STRING");
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(after->bytes, "second");
}

TEST_F(X11ClipboardTest, EmptyTextIsServedAsEmptyText) {
    ASSERT_TRUE(clipboard_->set_text(""));
    auto reply = request("UTF8_STRING");
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->bytes, "");
    EXPECT_EQ(clipboard_->text(), "");
}

TEST_F(X11ClipboardTest, TextSetByAnotherProgramIsReadHereAndOursIsForgotten) {
    ASSERT_TRUE(clipboard_->set_text("ours"));
    ForeignOwner other("théirs €", false);
    ASSERT_TRUE(other.owns());
    EXPECT_EQ(clipboard_->text(), "théirs €");
}

TEST_F(X11ClipboardTest, AnOwnerThatNeverAnswersGivesNoTextAfterAboutOneSecond) {
    ForeignOwner silent("never sent", true);
    const auto start = Clock::now();
    auto text = clipboard_->text();
    const auto took = Clock::now() - start;
    EXPECT_FALSE(text.has_value());
    EXPECT_EQ(text.error(), "the clipboard's owner did not answer within 1 s");
    EXPECT_GE(took, std::chrono::milliseconds(900));
    EXPECT_LT(took, std::chrono::milliseconds(3000));
    // The clipboard still works afterwards.
    ASSERT_TRUE(clipboard_->set_text("after"));
    auto reply = request("UTF8_STRING");
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->bytes, "after");
}

TEST_F(X11ClipboardTest, AnEmptyClipboardHasNoText) {
    auto text = clipboard_->text();
    ASSERT_FALSE(text.has_value());
    EXPECT_EQ(text.error(), "the clipboard is empty");
}

TEST_F(X11ClipboardTest, ATextTooLargeForTheDisplayIsRefusedAndTheOldOneKept) {
    ASSERT_TRUE(clipboard_->set_text("kept"));
    auto refused = clipboard_->set_text(std::string(17u << 20, 'x'));
    ASSERT_FALSE(refused.has_value());
    EXPECT_TRUE(refused.error().starts_with("the text is too large for the clipboard")) << refused.error();
    auto reply = request("UTF8_STRING");
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->bytes, "kept");
}

TEST_F(X11ClipboardTest, ALargeTextWithinTheLimitIsServedWhole) {
    std::string large;
    for (int i = 0; large.size() < (3u << 20); ++i) large += "é€😀" + std::to_string(i);
    ASSERT_TRUE(clipboard_->set_text(large));
    auto reply = request("UTF8_STRING");
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->bytes, large);
}

TEST_F(X11ClipboardTest, ADisplayThatWentAwayIsAnErrorNotTheEndOfTheProcess) {
    ASSERT_TRUE(clipboard_->set_text("before"));
    desktop_.reset();  // the server ends
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    InputResult set;
    // The clipboard learns of it when its connection breaks; until then a set may still
    // seem to succeed.
    do {
        set = clipboard_->set_text("after");
    } while (set.has_value() && Clock::now() < deadline);
    ASSERT_FALSE(set.has_value());
    EXPECT_EQ(set.error(), "the X display went away");
    EXPECT_FALSE(clipboard_->text().has_value());
}

}  // namespace
}  // namespace velto::platform::linux::x11
