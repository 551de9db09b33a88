// The desktop checks over the fake platform: every comparison rule of each check, and the
// texts it answers.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "core/text.hpp"
#include "graph/checks.hpp"
#include "input/mouse/position.hpp"
#include "platform/fake/fake_platform.hpp"

namespace velto::graph {
namespace {

using nlohmann::json;

const std::string kNotHeld = "System Error: Failed to initialize input system: ";

class ScreenChecksTest : public ::testing::Test {
protected:
    // Gives one text for both outcomes: a check that does not hold comes back as an error, which
    // is why those expectations start with kNotHeld. A single string comparison then covers both
    // the result and its wording.
    std::string answer(const std::string& type, json params) {
        GraphNode node{"n", type, std::move(params), true, std::nullopt};
        auto r = run_check(node, runtime, &fake.platform);
        return r ? r->message : r.error().to_string();
    }

    // The pid ties a window to a program, whose path a test registers with set_executable.
    // tool_window keeps its default here; a test that needs a tool window sets it on the result.
    platform::TopLevelWindow window(platform::WindowId id, std::string title, std::uint32_t pid) {
        platform::TopLevelWindow w;
        w.id = id;
        w.title = std::move(title);
        w.pid = pid;
        w.width = 800;
        w.height = 600;
        w.mapped = true;
        return w;
    }

    platform::fake::FakePlatform fake;
    MacroGraph empty;
    // Declared after `empty`, which its constructor takes by reference. With no nodes and no
    // globals, the answers depend on the parameters and the fake alone.
    GraphRuntime runtime{empty, {}};
};

// A desktop of a few pixels of known colours (given as R, G, B).
platform::ScreenImage strip(const std::vector<std::array<std::uint8_t, 3>>& rgb) {
    platform::ScreenImage image;
    image.width = static_cast<int>(rgb.size());
    image.height = 1;
    image.stride = rgb.size() * 4;
    // Four bytes a pixel in the order blue, green, red, unused: {110, 90, 100} is stored as 100,
    // 90, 110, 0. This matches the stride of four bytes for each pixel above.
    for (const auto& c : rgb) image.pixels.insert(image.pixels.end(), {c[2], c[1], c[0], 0});
    return image;
}

TEST_F(ScreenChecksTest, PixelChannelsAreComparedOneByOneWithinTheTolerance) {
    // Against an expected (100, 100, 100), pixel 0 is off by 10, 10 and 0, just inside a tolerance
    // of 10, while pixel 1 is off by 11 in red alone and must fail. Pixel 2 has a red of 255 for
    // the cases whose expected red lies outside 0 to 255.
    fake.screen_capture().set_screen(strip({{110, 90, 100}, {111, 100, 100}, {255, 0, 0}}));
    const std::string at0 = "(0, 0) (current: rgb(110, 90, 100), ";
    const std::pair<json, std::string> cases[] = {
        {{{"r", 100}, {"g", 100}, {"b", 100}, {"tolerance", 10}},
         "Pixel color comparison succeeded at " + at0 + "expected: rgb(100, 100, 100) ± 10)"},
        {{{"x", 1}, {"r", 100}, {"g", 100}, {"b", 100}, {"tolerance", 10}},
         kNotHeld + "La comparaison de couleur de pixel a échoué à (1, 0) (couleur actuelle: rgb(111, 100, 100), "
                    "attendu: rgb(100, 100, 100) ± 10)"},
        // Without a tolerance the colour must be exact.
        {{{"r", 110}, {"g", 90}, {"b", 100}},
         "Pixel color comparison succeeded at " + at0 + "expected: rgb(110, 90, 100) ± 0)"},
        {{{"r", 110}, {"g", 90}, {"b", 101}},
         kNotHeld + "La comparaison de couleur de pixel a échoué à (0, 0) (couleur actuelle: rgb(110, 90, 100), "
                    "attendu: rgb(110, 90, 101) ± 0)"},
        // Channels keep their places: red and blue swapped do not match.
        {{{"r", 100}, {"g", 90}, {"b", 110}},
         kNotHeld + "La comparaison de couleur de pixel a échoué à (0, 0) (couleur actuelle: rgb(110, 90, 100), "
                    "attendu: rgb(100, 90, 110) ± 0)"},
        // Expected values are not clamped: 300 is 45 away from 255.
        {{{"x", 2}, {"r", 300}, {"tolerance", 44}},
         kNotHeld + "La comparaison de couleur de pixel a échoué à (2, 0) (couleur actuelle: rgb(255, 0, 0), "
                    "attendu: rgb(300, 0, 0) ± 44)"},
        {{{"x", 2}, {"r", 300}, {"tolerance", 45}},
         "Pixel color comparison succeeded at (2, 0) (current: rgb(255, 0, 0), expected: rgb(300, 0, 0) ± 45)"},
        // A negative tolerance never holds, not even for the exact colour.
        {{{"r", 110}, {"g", 90}, {"b", 100}, {"tolerance", -1}},
         kNotHeld + "La comparaison de couleur de pixel a échoué à (0, 0) (couleur actuelle: rgb(110, 90, 100), "
                    "attendu: rgb(110, 90, 100) ± -1)"},
        // 100.0 is no integer: the pixel at x 0 is read.
        {{{"x", 1.0}, {"r", 110}, {"g", 90}, {"b", 100}},
         "Pixel color comparison succeeded at " + at0 + "expected: rgb(110, 90, 100) ± 0)"},
        // 2^32 + 1 keeps its low 32 bits.
        {{{"x", 4294967297LL}, {"r", 111}, {"g", 100}, {"b", 100}},
         "Pixel color comparison succeeded at (1, 0) (current: rgb(111, 100, 100), expected: rgb(111, 100, 100) ± 0)"},
        // A red far below zero does not wrap around into the tolerance.
        {{{"x", 2}, {"r", -2147483647 - 1}, {"tolerance", 2147483647}},
         kNotHeld + "La comparaison de couleur de pixel a échoué à (2, 0) (couleur actuelle: rgb(255, 0, 0), "
                    "attendu: rgb(-2147483648, 0, 0) ± 2147483647)"},
        {{{"x", 100000}}, kNotHeld + "Failed to read pixel color at (100000, 0)"},
        {{{"x", -1}, {"y", 0}}, kNotHeld + "Failed to read pixel color at (-1, 0)"},
    };
    for (const auto& [params, text] : cases) EXPECT_EQ(answer("compare_pixel_color", params), text) << params.dump();
    // The grouped kind reaches it by its mode; only one pixel is read per check.
    const auto before = fake.screen_capture().captures().size();
    EXPECT_EQ(answer("compare_screen_detection", {{"mode", "pixel"}, {"x", 1}, {"r", 111}, {"g", 100}, {"b", 100}}),
              "Pixel color comparison succeeded at (1, 0) (current: rgb(111, 100, 100), expected: rgb(111, 100, 100) ± 0)");
    // Asserted before back() is called, which needs at least one capture. The count also shows
    // that the check took one capture and no more.
    ASSERT_EQ(fake.screen_capture().captures().size(), before + 1);
    // The rectangle is x, y, width, height: a single pixel at (1, 0), not the whole strip.
    EXPECT_EQ(fake.screen_capture().captures().back(), (platform::ScreenRect{1, 0, 1, 1}));

    // A failing capture and a platform without screen capture answer just as a point off the
    // desktop does; the reason given here does not reach the text. A coordinate left out counts as
    // 0, hence (1, 0) and (0, 7).
    fake.screen_capture().fail_with("the display went away");
    EXPECT_EQ(answer("compare_pixel_color", {{"x", 1}}), kNotHeld + "Failed to read pixel color at (1, 0)");
    fake.platform.screen_capture.reset();
    EXPECT_EQ(answer("compare_pixel_color", {{"y", 7}}), kNotHeld + "Failed to read pixel color at (0, 7)");
}

TEST_F(ScreenChecksTest, MousePositionTestsTheChosenAxes) {
    // 501 sits one above the first case's bound: greaterThan 500 holds and greaterThan 501 does
    // not.
    ASSERT_TRUE(fake.platform.pointer->move_to(501, 20));
    // The texts name the current position but neither the axes nor the expected values, so these
    // two serve the whole table.
    const std::string held = "Mouse position comparison succeeded (current: 501, 20)";
    const std::string not_held =
        kNotHeld + "La comparaison de la position de la souris a échoué (position actuelle: 501, 20)";
    // An axis takes part only when its flag is the JSON boolean true, and with both chosen both
    // must hold: X 501 matches but Y 21 against 20 fails the pair. A missing operator means
    // equals. The last case writes the lowest 64-bit integer as a subtraction because
    // 9223372036854775808 does not fit a long long literal; 501 is still greater than it, so the
    // value is not cut to 32 bits.
    const std::pair<json, std::string> cases[] = {
        {{{"checkX", true}, {"operatorX", "greaterThan"}, {"valueX", 500}}, held},
        {{{"checkX", true}, {"operatorX", "greaterThan"}, {"valueX", 501}}, not_held},
        {{{"checkY", true}, {"operatorY", "lessThan"}, {"valueY", 100}}, held},
        {{{"checkX", true}, {"checkY", true}, {"valueX", 501}, {"valueY", 20}}, held},
        {{{"checkX", true}, {"checkY", true}, {"valueX", 501}, {"valueY", 21}}, not_held},
        // Numbers become decimal texts, so "contains" looks inside them.
        {{{"checkX", true}, {"operatorX", "contains"}, {"valueX", 50}}, held},
        // Neither axis chosen never holds.
        {{{"valueX", 501}, {"valueY", 20}}, not_held},
        {{{"checkX", "true"}, {"valueX", 501}}, not_held},
        // An operator compare_values does not know fails its axis.
        {{{"checkX", true}, {"operatorX", "atLeast"}, {"valueX", 1}}, not_held},
        // 501.0 is no integer: it counts as 0.
        {{{"checkX", true}, {"valueX", 501.0}}, not_held},
        {{{"checkX", true}, {"operatorX", "greaterThan"}, {"valueX", -9223372036854775807LL - 1}}, held},
    };
    for (const auto& [params, text] : cases) EXPECT_EQ(answer("compare_mouse_position", params), text) << params.dump();
    // The grouped kind's default mode.
    EXPECT_EQ(answer("compare_screen_detection", {{"checkY", true}, {"valueY", 20}}), held);

    fake.platform.pointer.reset();
    // The expected text comes from the position function itself, called with an empty argument, so
    // the check has to hand on that error unchanged instead of wording its own.
    const std::string no_pointer = input::mouse::get_mouse_position({}).error().to_string();
    // Pins down which error was borrowed; without this, the equality below would accept whatever
    // the function happened to return.
    EXPECT_NE(no_pointer.find("Permission denied"), std::string::npos) << no_pointer;
    EXPECT_EQ(answer("compare_mouse_position", {{"checkX", true}}), no_pointer);
}

TEST_F(ScreenChecksTest, WindowActiveComparesTheForegroundProcessNameInAsciiCase) {
    // The check sees the last part of the path as the process name, so this program is "gedit".
    // Processes 42 and 43 become current only through set_active.
    fake.window_list().set_executable(42, "/usr/bin/gedit");
    // The literal is split because a hex escape swallows every hex digit after it: unsplit, the
    // "d" would become part of \xA9. The same goes for the "D" in the names below.
    fake.window_list().set_executable(43,
                                      "/opt/\xC3\xA9"
                                      "diteur");  // éditeur
    fake.window_list().set_active(platform::ActiveWindow{5, 42});
    // The whole name must match, so "gedi" and "gedit.exe" both fail, and no extension is dropped.
    // A parameter that is not a string reads as empty text, which does not match gedit. The answer
    // shows the process's own spelling, not the parameter's.
    const std::pair<json, std::string> cases[] = {
        {{{"processName", "GEDIT"}}, "Window active comparison succeeded (foreground: gedit)"},
        {{{"processName", "gedit"}}, "Window active comparison succeeded (foreground: gedit)"},
        {{{"processName", "gedi"}}, kNotHeld + "La fenêtre 'gedi' n'est pas au premier plan (fenêtre actuelle: gedit)"},
        {{{"processName", "gedit.exe"}},
         kNotHeld + "La fenêtre 'gedit.exe' n'est pas au premier plan (fenêtre actuelle: gedit)"},
        {{{"processName", ""}}, kNotHeld + "La fenêtre '' n'est pas au premier plan (fenêtre actuelle: gedit)"},
        {{{"processName", 42}}, kNotHeld + "La fenêtre '' n'est pas au premier plan (fenêtre actuelle: gedit)"},
    };
    for (const auto& [params, text] : cases) EXPECT_EQ(answer("compare_window_active", params), text) << params.dump();
    // Only A to Z fold: an accented capital is another letter.
    fake.window_list().set_active(platform::ActiveWindow{6, 43});
    EXPECT_EQ(answer("compare_window_app", {{"processName",
                                             "\xC3\xA9"
                                             "DITEUR"}}),
              "Window active comparison succeeded (foreground: \xC3\xA9"
              "diteur)");
    // The two accented letters end in the bytes 0x89 and 0xA9, which lie 0x20 apart just as "A"
    // and "a" do. Folding by that distance without first testing for A to Z would wrongly make
    // them equal.
    EXPECT_EQ(answer("compare_window_app", {{"processName",
                                             "\xC3\x89"
                                             "DITEUR"}}),
              kNotHeld +
                  "La fenêtre '\xC3\x89"
                  "DITEUR' n'est pas au premier plan (fenêtre actuelle: \xC3\xA9"
                  "diteur)");
    // No foreground window, or one that names no process: the current name is empty.
    for (std::optional<platform::ActiveWindow> active :
         {std::optional<platform::ActiveWindow>{}, std::optional<platform::ActiveWindow>{{7, 0}},
          std::optional<platform::ActiveWindow>{{8, 99}}}) {
        // The three states are no window at all, a window with process id 0, and a window whose
        // process 99 has no registered executable. The check answers as not held for each, not
        // with an error of its own.
        fake.window_list().set_active(active);
        EXPECT_EQ(answer("compare_window_active", {{"processName", "gedit"}}),
                  kNotHeld + "La fenêtre 'gedit' n'est pas au premier plan (fenêtre actuelle: )");
    }
}

TEST_F(ScreenChecksTest, WindowExistsAndProcessRunningSeeOnlyTheListedWindows) {
    fake.window_list().set_executable(42, "/usr/bin/gedit");
    fake.window_list().set_executable(44, "/usr/bin/gimp");
    // Titles and programs are mixed on purpose: two windows share process 42, one belongs to 44,
    // and process 43 gets no executable, so that window can be told only by its title or by the
    // name Unknown.
    std::vector<platform::TopLevelWindow> windows = {
        window(1, "Sans titre - Bloc-notes", 42), window(2, "\xC3\x89t\xC3\xA9 2026", 42),  // Été
        window(3, "Palette", 44), window(4, "Nameless", 43)};                               // no readable executable
    // windows[2] is "Palette". The flag takes it out of the list for both checks, so neither its
    // title nor its process gimp can be found, and it has to be set before the list is handed to
    // the fake.
    windows[2].tool_window = true;
    fake.window_list().set_windows(windows);
    // The title needs only to contain the text, and letter case is folded beyond ASCII: the
    // lower-case accented word finds the title that starts with a capital É, unlike in the process
    // name comparison of the test before. An empty text finds nothing, although every title
    // contains it, and a value that is not a string counts as empty.
    const std::pair<json, std::string> exists[] = {
        {{{"titleContains", "BLOC"}}, "Window exists comparison succeeded (title contains: BLOC)"},
        {{{"titleContains", "\xC3\xA9t\xC3\xA9"}}, "Window exists comparison succeeded (title contains: \xC3\xA9t\xC3\xA9)"},
        {{{"titleContains", "Palette"}}, kNotHeld + "Aucune fenêtre dont le titre contient 'Palette' n'a été trouvée"},
        {{{"titleContains", "Word"}}, kNotHeld + "Aucune fenêtre dont le titre contient 'Word' n'a été trouvée"},
        {{{"titleContains", ""}}, kNotHeld + "Aucune fenêtre dont le titre contient '' n'a été trouvée"},
        {{{"titleContains", true}}, kNotHeld + "Aucune fenêtre dont le titre contient '' n'a été trouvée"},
    };
    for (const auto& [params, text] : exists) EXPECT_EQ(answer("compare_window_exists", params), text) << params.dump();
    // The window without a readable executable is still found by its title.
    EXPECT_EQ(answer("compare_window_app", {{"mode", "exists"}, {"titleContains", "nameless"}}),
              "Window exists comparison succeeded (title contains: nameless)");

    // The name sits inside the selectedApplication object. It is taken as json, not as a string,
    // so that app(7) can build a name of the wrong type.
    const auto app = [](json name) { return json{{"selectedApplication", {{"processName", std::move(name)}}}}; };
    // Here the whole name must match again, without regard to case, and the answer repeats the
    // spelling of the parameter. A selectedApplication that is plain text, or a processName at the
    // top level, is not read: the name is then empty and the check does not hold.
    const std::pair<json, std::string> running[] = {
        {app("GEDIT"), "Process running comparison succeeded (GEDIT)"},
        {app("gedi"), kNotHeld + "Le processus 'gedi' n'est pas en cours d'exécution"},
        // Its only window is a tool window.
        {app("gimp"), kNotHeld + "Le processus 'gimp' n'est pas en cours d'exécution"},
        // The window whose program cannot be read is listed as Unknown.
        {app("unknown"), "Process running comparison succeeded (unknown)"},
        {json{{"selectedApplication", "gedit"}}, kNotHeld + "Le processus '' n'est pas en cours d'exécution"},
        {app(7), kNotHeld + "Le processus '' n'est pas en cours d'exécution"},
        {json{{"processName", "gedit"}}, kNotHeld + "Le processus '' n'est pas en cours d'exécution"},
    };
    for (const auto& [params, text] : running) EXPECT_EQ(answer("compare_process_running", params), text) << params.dump();
    EXPECT_EQ(answer("compare_window_app", json{{"mode", "process"}, {"selectedApplication", {{"processName", "gedit"}}}}),
              "Process running comparison succeeded (gedit)");

    // A listing that fails counts as no window at all.
    fake.window_list().refuse("the display went away");
    EXPECT_EQ(answer("compare_window_exists", {{"titleContains", "BLOC"}}),
              kNotHeld + "Aucune fenêtre dont le titre contient 'BLOC' n'a été trouvée");
    // The same name was found running just above, so only the refused listing can turn this answer
    // round.
    EXPECT_EQ(answer("compare_process_running", app("gedit")),
              kNotHeld + "Le processus 'gedit' n'est pas en cours d'exécution");
}

TEST_F(ScreenChecksTest, OnlyTheFirstFiftyListedWindowsCanBeFound) {
    std::vector<platform::TopLevelWindow> windows;
    // Pushes w50 down to w00, 51 windows of one program, so that the order given is not the order
    // wanted. The two-digit padding makes text order equal number order (w09 before w10). Sorted
    // by title, w00 to w49 fill the fifty places and w50 is left out; taken unsorted, the first
    // fifty would have included w50.
    for (int i = 50; i >= 0; --i)
        windows.push_back(window(static_cast<platform::WindowId>(100 + i), fmt::format("w{:02}", i), 42));
    windows.push_back(window(1, "zz last", 45));  // sorted after every "gedit" window by its process name
    fake.window_list().set_executable(42, "/usr/bin/gedit");
    fake.window_list().set_executable(45, "/usr/bin/zzz");
    fake.window_list().set_windows(windows);
    // w49 is the fiftieth in sorted order and so the last that can be found; w50, the fifty-first,
    // is the first that cannot.
    EXPECT_EQ(answer("compare_window_exists", {{"titleContains", "w49"}}),
              "Window exists comparison succeeded (title contains: w49)");
    EXPECT_EQ(answer("compare_window_exists", {{"titleContains", "w50"}}),
              kNotHeld + "Aucune fenêtre dont le titre contient 'w50' n'a été trouvée");
    // The process check is held to the same fifty windows: zzz has a window, but it comes
    // fifty-second.
    EXPECT_EQ(answer("compare_process_running", {{"selectedApplication", {{"processName", "zzz"}}}}),
              kNotHeld + "Le processus 'zzz' n'est pas en cours d'exécution");
}

// PNG loses nothing, so the template decodes to exactly the pixels it was cut from. The data URL
// is the form in which the check takes its template.
std::string data_url(const cv::Mat& bgr) {
    std::vector<std::uint8_t> png;
    cv::imencode(".png", bgr, png);
    return "data:image/png;base64," +
           core::base64_encode(std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
}

TEST_F(ScreenChecksTest, ImagePresentSearchesTheScreenOrItsArea) {
    // A 400 × 300 desktop of noise; the template is a piece of it.
    cv::Mat bgr(300, 400, CV_8UC3);
    // A fixed seed gives the same noise in each run, so the outcome of the search does not vary.
    cv::theRNG().state = 17;
    cv::randu(bgr, 0, 256);
    platform::ScreenImage screen;
    screen.width = 400;
    screen.height = 300;
    screen.stride = 400 * 4;
    // The buffer must have its full size before row() is written through below. The resize also
    // sets the fourth byte of each pixel to zero, which the copy leaves alone.
    screen.pixels.resize(screen.stride * 300);
    // OpenCV also keeps blue, green, red, so the channels are copied in place. Only the step
    // differs, four bytes a pixel instead of three: channel 1 of pixel 2 lands at byte 9 of its
    // row.
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x)
            for (int c = 0; c < 3; ++c) screen.row(y)[4 * x + c] = bgr.at<cv::Vec3b>(y, x)[c];
    fake.screen_capture().set_screen(std::move(screen));
    // One monitor covering the whole desktop, so a search without an area captures 400 × 300 from
    // the origin.
    fake.screens().set_monitors({platform::ScreenMonitor{0, 0, 400, 300, true}});
    // The piece covers x 150 to 189 and y 100 to 129; the areas below are chosen to hold it or
    // miss it. The clone gives the encoder a matrix of its own instead of a view into the desktop.
    const std::string piece = data_url(bgr(cv::Rect(150, 100, 40, 30)).clone());
    cv::Mat other(30, 40, CV_8UC3);
    // Another seed gives a template of the same size whose noise is not on the desktop.
    cv::theRNG().state = 99;
    cv::randu(other, 0, 256);

    const std::string found = "Image comparison succeeded (confidence: 1.00)";
    const std::string missing = kNotHeld + "L'image de référence n'a pas été trouvée à l'écran";
    EXPECT_EQ(answer("compare_image_present", {{"templateImageData", piece}}), found);
    ASSERT_FALSE(fake.screen_capture().captures().empty());
    EXPECT_EQ(fake.screen_capture().captures().back(), (platform::ScreenRect{0, 0, 400, 300}));
    EXPECT_EQ(answer("compare_screen_detection", {{"mode", "image"}, {"templateImageData", data_url(other)}}), missing);

    // A complete area is all that is captured; an incomplete one is no area.
    const json area = {{"x", 100}, {"y", 50}, {"width", 200}, {"height", 150}};
    // The area spans x 100 to 299 and y 50 to 199, so the piece lies wholly inside it.
    EXPECT_EQ(answer("compare_image_present", {{"templateImageData", piece}, {"searchArea", area}}), found);
    EXPECT_EQ(fake.screen_capture().captures().back(), (platform::ScreenRect{100, 50, 200, 150}));
    // This area begins at x 250, beyond the piece's last column 189. That the search misses it
    // shows that the rest of the screen is left out.
    EXPECT_EQ(answer("compare_image_present", {{"templateImageData", piece},
                                               {"searchArea", {{"x", 250}, {"y", 0}, {"width", 150}, {"height", 300}}}}),
              missing);
    // The same area with a height of 300.0, which is no integer. The area then counts as
    // incomplete and is dropped, so the whole desktop is searched and the piece found.
    EXPECT_EQ(answer("compare_image_present", {{"templateImageData", piece},
                                               {"searchArea", {{"x", 250}, {"y", 0}, {"width", 150}, {"height", 300.0}}}}),
              found);
    EXPECT_EQ(fake.screen_capture().captures().back(), (platform::ScreenRect{0, 0, 400, 300}));
    // A threshold given as text counts as missing; the search decides by its own methods anyway.
    EXPECT_EQ(answer("compare_image_present", {{"templateImageData", piece}, {"confidenceThreshold", "0.1"}}), found);

    // Without a template the screen is not looked at.
    const auto taken = fake.screen_capture().captures().size();
    // A template that is missing, empty or not a string gives one and the same answer.
    for (const json& params : {json::object(), json{{"templateImageData", ""}}, json{{"templateImageData", 5}}})
        EXPECT_EQ(answer("compare_image_present", params), kNotHeld + "Aucune image de référence sélectionnée");
    EXPECT_EQ(fake.screen_capture().captures().size(), taken);
    // The search's own error comes back unchanged.
    EXPECT_EQ(answer("compare_image_present", {{"templateImageData", "data:image/png;base64,"}}),
              kNotHeld + "Base64 data is empty");
}

}  // namespace
}  // namespace velto::graph
