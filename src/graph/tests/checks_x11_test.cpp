// The desktop checks against a real X display: a program the test starts shows a window of
// a known colour, the pointer is moved with XTest from outside, and a graph with such
// checks in its chain is run on the platform's X11 back ends.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "engine/catalogue.hpp"
#include "graph/checks.hpp"
#include "graph/run.hpp"
#include "platform/linux/x11/x11_screen_capture.hpp"
#include "platform/linux/x11/x11_window_list.hpp"
#include "platform/linux/x11/xtest_pointer.hpp"
#include "platform/platform.hpp"
#include "private_bus.hpp"
#include "x11_suite.hpp"
// Xlib's macros come last.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

// POSIX leaves it to the program to declare this. Handing it to posix_spawn gives the probe the
// test's environment, including the DISPLAY it needs to reach the same X server.
extern char** environ;

namespace velto::graph {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

const std::string kNotHeld = "System Error: Failed to initialize input system: ";
// At 18 characters this is longer than the 15 Linux keeps in a process's short name, so the tests
// that expect it in full would fail if the name were taken from there.
constexpr const char* kProbeName = "velto_probe_window";

// The probe program, started with its window; ended and reaped when the object goes.
class Probe {
public:
    Probe(const std::string& title, const std::string& rgb, bool focus) {
        // The numbers place the window at (100, 100), 300 wide and 200 high. The pixel test
        // depends on this: (150, 150) lies inside and (99, 150) just left of it.
        std::vector<std::string> argv = {VELTO_PROBE_WINDOW, title, rgb, "100", "100", "300", "200"};
        if (focus) argv.emplace_back("focus");
        // The pointers lead into the strings of argv, so they are collected only after the last
        // string is added; growing the vector afterwards could move the strings and leave them
        // dangling. The closing null ends the list for the new program.
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        // posix_spawn returns an error number and does not promise a usable pid on failure, so the
        // pid is set back to the value that means no process.
        if (::posix_spawn(&pid_, VELTO_PROBE_WINDOW, nullptr, nullptr, args.data(), environ) != 0) pid_ = -1;
    }
    ~Probe() { stop(); }
    // Two objects with the same pid would both signal and reap it, hence no copies.
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;

    // True once the process exists, which may be before its window is shown. The tests therefore
    // ask for the window with answer_within.
    bool started() const { return pid_ > 0; }
    void stop() {
        // Makes a second call harmless, as when a test stops the probe and the destructor follows.
        // It also keeps -1 away from kill, where it would mean all processes the test may signal.
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        // The process has been waited for by now, so its pid may be given to another one and must
        // not be used again.
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

// Uses two ways to the X server: the back ends in real_ that the checks read through, and
// display_, on which the test itself moves the pointer and sets properties, so the checks see
// changes they did not make.
class DesktopChecksX11Test : public test::X11Suite<> {
protected:
    DesktopChecksX11Test() {
        display_ = XOpenDisplay(nullptr);
        real_.window_list = platform::linux::x11::create_window_list();
        real_.screen_capture = platform::linux::x11::make_screen_capture();
        if (auto pointer = platform::linux::x11::XTestPointer::open()) real_.pointer = std::move(*pointer);
    }
    ~DesktopChecksX11Test() override {
        if (own_window_ != 0) XDestroyWindow(display_, own_window_);
        // The property sits on the root window and would outlive the test. Left there, it would
        // name a destroyed window as the active one to whatever test runs next on this display.
        XDeleteProperty(display_, DefaultRootWindow(display_), XInternAtom(display_, "_NET_ACTIVE_WINDOW", False));
        XCloseDisplay(display_);
    }

    std::string answer(const std::string& type, json params) {
        GraphNode node{"n", type, std::move(params), true, std::nullopt};
        auto r = run_check(node, runtime_, &real_);
        return r ? r->message : r.error().to_string();
    }
    // Asks until the check gives `expected` or the deadline passes; the last answer.
    std::string answer_within(const std::string& type, const json& params, const std::string& expected) {
        std::string last;
        // Keeping the last answer means that after a timeout the caller's comparison prints what
        // the check really said, and not just that time ran out.
        test::wait_until([&] { return (last = answer(type, params)) == expected; }, 10s);
        return last;
    }

    // A window of the test's own process, made the active one as a window manager would.
    void activate_own_window() {
        own_window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 500, 400, 300, 200, 0, 0, 0);
        // Xlib takes format 32 property data as an array of long, even where long has 64 bits.
        // Passing the address of a pid_t would make it read past the variable; the window id below
        // is widened for the same reason.
        const long pid = ::getpid();
        XChangeProperty(display_, own_window_, XInternAtom(display_, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&pid), 1);
        const long active = static_cast<long>(own_window_);
        XChangeProperty(display_, DefaultRootWindow(display_), XInternAtom(display_, "_NET_ACTIVE_WINDOW", False), XA_WINDOW,
                        32, PropModeReplace, reinterpret_cast<const unsigned char*>(&active), 1);
        // Xlib buffers requests. Waiting for the server here ensures the properties are set before
        // a check looks for them, so the caller can ask once without polling.
        XSync(display_, False);
    }

    ::Display* display_ = nullptr;
    ::Window own_window_ = 0;
    platform::Platform real_;
    MacroGraph empty_;
    GraphRuntime runtime_{empty_, {}};
};

TEST_F(DesktopChecksX11Test, TheProbesWindowAndProcessAreFoundAndItsFocusSeen) {
    // The escapes are the UTF-8 bytes of a capital and a small e with acute accent. The search
    // below swaps the case of both the ASCII and the accented letters, so it holds only if case is
    // ignored beyond ASCII.
    Probe probe("Velto Probe \xC3\x89t\xC3\xA9", "3366cc", true);
    ASSERT_TRUE(probe.started());
    const json title = {{"titleContains", "PROBE \xC3\xA9t\xC3\xA9"}};
    EXPECT_EQ(answer_within("compare_window_exists", title,
                            "Window exists comparison succeeded (title contains: PROBE \xC3\xA9t\xC3\xA9)"),
              "Window exists comparison succeeded (title contains: PROBE \xC3\xA9t\xC3\xA9)");
    const json running = {{"selectedApplication", {{"processName", "VELTO_PROBE_WINDOW"}}}};
    // Asked once: the window was just found, so its process is running. The name matches despite
    // its capitals and is echoed as the caller wrote it.
    EXPECT_EQ(answer("compare_process_running", running), "Process running comparison succeeded (VELTO_PROBE_WINDOW)");

    // No window manager runs: the window with the input focus is the one in front.
    const std::string in_front = std::string("Window active comparison succeeded (foreground: ") + kProbeName + ")";
    EXPECT_EQ(answer_within("compare_window_active", {{"processName", kProbeName}}, in_front), in_front);

    // What the window manager names active wins over the focus.
    activate_own_window();
    // Read from the running binary, so the expectation holds whatever the test program is called.
    const std::string own = std::filesystem::read_symlink("/proc/self/exe").filename().string();
    // Nothing has taken the input focus from the probe, so this failure shows that the property on
    // the root window outranks it.
    EXPECT_EQ(answer("compare_window_active", {{"processName", kProbeName}}),
              kNotHeld + "La fenêtre '" + kProbeName + "' n'est pas au premier plan (fenêtre actuelle: " + own + ")");
    // Without a mode the grouped window check asks for the active window.
    EXPECT_EQ(answer("compare_window_app", {{"processName", own}}),
              "Window active comparison succeeded (foreground: " + own + ")");

    probe.stop();
    const std::string gone = kNotHeld + "Le processus 'VELTO_PROBE_WINDOW' n'est pas en cours d'exécution";
    EXPECT_EQ(answer_within("compare_process_running", running, gone), gone);
    EXPECT_EQ(answer("compare_window_exists", title),
              kNotHeld + "Aucune fenêtre dont le titre contient 'PROBE \xC3\xA9t\xC3\xA9' n'a été trouvée");
}

TEST_F(DesktopChecksX11Test, OnePixelOfTheRootWindowIsRead) {
    Probe probe("Velto Colour", "3366cc", false);
    ASSERT_TRUE(probe.started());
    // These are the two-digit parts of 3366cc; the answer prints them in decimal as 51, 102 and
    // 204. No tolerance is given, so it counts as 0 and the match must be exact.
    const json blue = {{"x", 150}, {"y", 150}, {"r", 0x33}, {"g", 0x66}, {"b", 0xCC}};
    const std::string held =
        "Pixel color comparison succeeded at (150, 150) (current: rgb(51, 102, 204), expected: rgb(51, 102, 204) ± 0)";
    EXPECT_EQ(answer_within("compare_pixel_color", blue, held), held);
    // Just outside the window the root's own colour is read.
    EXPECT_NE(answer("compare_pixel_color", {{"x", 99}, {"y", 150}, {"r", 0x33}, {"g", 0x66}, {"b", 0xCC}}), held);
    // A point off the screen ends in an ordinary failed answer that names the coordinates, whether
    // it is too large or negative.
    EXPECT_EQ(answer("compare_pixel_color", {{"x", 5000}, {"y", 5000}}),
              kNotHeld + "Failed to read pixel color at (5000, 5000)");
    EXPECT_EQ(answer("compare_pixel_color", {{"x", -1}, {"y", 10}}), kNotHeld + "Failed to read pixel color at (-1, 10)");
}

TEST_F(DesktopChecksX11Test, ThePointerMovedFromOutsideIsWhereTheCheckSeesIt) {
    // Screen -1 stands for the one the pointer is on, and CurrentTime asks for no delay.
    XTestFakeMotionEvent(display_, -1, 321, 123, CurrentTime);
    XSync(display_, False);
    const json at = {{"checkX", true}, {"checkY", true}, {"valueX", 321}, {"valueY", 123}};
    const std::string held = "Mouse position comparison succeeded (current: 321, 123)";
    EXPECT_EQ(answer_within("compare_mouse_position", at, held), held);
    XTestFakeMotionEvent(display_, -1, 10, 700, CurrentTime);
    XSync(display_, False);
    const std::string moved = kNotHeld + "La comparaison de la position de la souris a échoué (position actuelle: 10, 700)";
    // The failure text is waited for as well, because it carries the new position.
    EXPECT_EQ(answer_within("compare_mouse_position", at, moved), moved);
}

// The if node i starts its condition chain at check, runs through w and p, and gets the result
// back at check-end; then it leaves by true or false. The argument is a piece of JSON spliced into
// the parameters of p, so it must hold complete members without a trailing comma.
std::string probe_graph(const std::string& rgb_check) {
    return R"({"nodes":[
      {"id":"start","type":"start"},{"id":"i","type":"if"},
      {"id":"w","type":"compare_window_app","parameters":{"mode":"exists","titleContains":"velto probe"}},
      {"id":"p","type":"compare_screen_detection","parameters":{"mode":"pixel","x":150,"y":150,)" +
           rgb_check + R"(}},
      {"id":"found","type":"stop"},{"id":"missing","type":"stop"}],
     "edges":[
      {"id":"e1","source":"start","sourceHandle":"next","target":"i"},
      {"id":"e2","source":"i","sourceHandle":"check","target":"w"},
      {"id":"e3","source":"w","sourceHandle":"next","target":"p"},
      {"id":"e4","source":"p","sourceHandle":"next","target":"i","targetHandle":"check-end"},
      {"id":"e5","source":"i","sourceHandle":"true","target":"found"},
      {"id":"e6","source":"i","sourceHandle":"false","target":"missing"}]})";
}

TEST_F(DesktopChecksX11Test, AGraphTakesTheBranchItsChecksChooseOnTheDesktop) {
    Probe probe("Velto Probe", "3366cc", false);
    ASSERT_TRUE(probe.started());
    // The graph asks its checks without this polling, so the window has to be there before the
    // runs begin.
    ASSERT_EQ(answer_within("compare_window_exists", {{"titleContains", "velto probe"}},
                            "Window exists comparison succeeded (title contains: velto probe)"),
              "Window exists comparison succeeded (title contains: velto probe)");
    engine::Catalogue catalogue;
    engine::RunContext context{catalogue};
    context.platform = &real_;
    using Steps = std::vector<std::pair<std::string, std::string>>;
    // Reduces a run to pairs of node id and edge id, with a dash where a step has no edge, so the
    // whole path can be compared at once. The run must succeed on the false branch too: a check
    // that does not hold inside a condition chooses a path and does not fail the run.
    const auto steps_of = [&](const std::string& text) {
        auto graph = deserialize_graph(text);
        EXPECT_TRUE(graph.has_value());
        Steps out;
        if (!graph) return out;
        auto r = execute_macro_graph(GraphRunEnv{context, nullptr, std::nullopt}, *graph);
        EXPECT_TRUE(r.has_value() && r->success);
        if (r)
            for (const auto& s : r->steps) out.emplace_back(s.node_id, s.edge_id.value_or("-"));
        return out;
    };
    // The recorded edge is not always the one a node leaves by: start carries its outgoing e1,
    // while w and p carry e2 and e3, which lead into them. The if node appears first with e4,
    // closing the chain, and then with the branch it took.
    const Steps chain = {{"start", "e1"}, {"w", "e2"}, {"p", "e3"}, {"i", "e4"}};
    Steps found = chain, missing = chain;
    found.insert(found.end(), {{"i", "e5"}, {"found", "-"}});
    missing.insert(missing.end(), {{"i", "e6"}, {"missing", "-"}});
    EXPECT_EQ(steps_of(probe_graph(R"("r":51,"g":102,"b":204)")), found);
    // Red is 51 on screen and 204 here, a difference of 153, which a tolerance of 100 does not
    // cover. The window check still holds, so the chain is walked to its end before the false
    // branch is taken.
    EXPECT_EQ(steps_of(probe_graph(R"("r":204,"g":102,"b":51,"tolerance":100)")), missing);
}

}  // namespace
}  // namespace velto::graph
