/*
 * Opens, places and closes the panel and the countdown for a recording's target. Each open command
 * parses the handle text and reads the target's rectangle on its own thread, then enters the UI
 * thread to create, place and, for the panel, show the window. The handle of the latest panel open
 * is kept in a process-wide string behind a mutex, and a detached thread polls it to move the
 * panel after the target. That thread never touches GTK: it queues each move for the UI thread.
 * The countdown is placed once per open, stays hidden when newly created until its show command,
 * and is not followed.
 */
#include "app/windows/recording_windows.hpp"

#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>

#include "app/windows/windows.hpp"
#include "core/thread.hpp"
#include "platform/platform.hpp"

namespace velto::app::windows {

namespace {

using dispatch::CommandContext;
using Done = std::expected<void, std::string>;

constexpr int kPanelWidth = 280;
constexpr int kPanelHeight = 360;
constexpr int kCountdownSize = 220;
// Physical pixels, unlike the panel's width: panel_position subtracts it as it is, whatever the
// scale.
constexpr int kPanelInset = 12;
constexpr auto kFollowPeriod = std::chrono::milliseconds(120);
// A target this far left is parked off screen, not placed by the user.
constexpr int kOffScreenLeft = -29999;

// Casting a double outside the int range is undefined behaviour, so the limits are returned before
// the cast is reached. The cast drops the fraction towards zero; callers that need another
// rounding apply it first.
int saturate(double value) {
    // NaN is the one value not equal to itself. It would fail both range checks below and reach
    // the cast.
    if (!(value == value)) return 0;
    if (value >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (value <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

// GTK positions and sizes a window in its own units, physical pixels divided by the window's
// scale (a whole number on X11).
int to_window_units(long long physical, int scale) {
    // Floor keeps positions left of or above the origin consistent: -1413 at scale 2 is -706.5 and
    // becomes -707, where integer division would give -706.
    return saturate(std::floor(static_cast<double>(physical) / std::max(1, scale)));
}

int window_scale(GtkWindow* window) { return std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(window))); }

// Guards target_text(), which command threads write and the follower reads.
std::mutex& target_mutex() {
    static std::mutex m;
    return m;
}
std::optional<std::string>& target_text() {
    static std::optional<std::string> text;
    return text;
}

std::atomic<int>& followers() {
    static std::atomic<int> count{0};
    return count;
}

// What the follower shares with the UI thread: whether the panel is gone. Set by the panel's
// destroy signal, on the UI thread, so a move that thread runs afterwards sees it.
struct FollowedPanel {
    // Not owned. Use it only on the UI thread and only after `gone` reads false there; the
    // follower thread just carries it along.
    GtkWindow* window = nullptr;
    std::atomic<bool> gone{false};
};

// Queued on the default main context, which only the UI thread dispatches.
void queue_on_ui(std::function<void()> fn) {
    // The function is moved to the heap because it outlives this call. Returning G_SOURCE_REMOVE
    // makes it run once, and the destroy callback then frees it.
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(fn)), [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

// Neither window may take the keyboard from the target: not when it is mapped, not when it
// is clicked.
void keep_off_focus(GtkWindow* window) {
    gtk_window_set_accept_focus(window, FALSE);
    gtk_window_set_focus_on_map(window, FALSE);
    gtk_window_set_skip_taskbar_hint(window, TRUE);
    gtk_window_set_skip_pager_hint(window, TRUE);
}

shell::WindowSpec recording_window_spec(std::string_view label, const char* title, const char* page, int width, int height) {
    shell::WindowSpec spec;
    spec.label = std::string(label);
    spec.title = title;
    spec.page = page;
    spec.width = width;
    spec.height = height;
    spec.decorated = false;
    spec.resizable = false;
    // Created hidden, so that a window can be placed and given its focus hints before it is first
    // mapped.
    spec.visible = false;
    spec.focus = false;
    spec.transparent = true;
    spec.always_on_top = true;
    spec.skip_taskbar = true;
    return spec;
}

std::optional<WindowRect> target_of(CommandContext& context, const std::optional<std::string>& hwnd) {
    if (!hwnd) return std::nullopt;
    return target_window_rect(context.platform.windows.get(), *hwnd);
}

}  // namespace

std::optional<std::uint64_t> parse_window_handle(std::string_view text) {
    while (text.starts_with("0x")) text.remove_prefix(2);
    while (text.starts_with("0X")) text.remove_prefix(2);
    // A single sign is accepted. In "++1A" the second one reaches the digit loop and is refused.
    if (text.starts_with('+')) text.remove_prefix(1);
    // Checked after the prefixes and the sign are gone, so "0x" and "0x+" name nothing instead of
    // window 0.
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        unsigned digit;
        if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
        else return std::nullopt;
        // Tested before the shift, which would push the top four bits out. After fifteen F digits
        // the value just passes and a sixteenth fits; a seventeenth is refused. Leading zeros do
        // not count towards that limit.
        if (value > (std::numeric_limits<std::uint64_t>::max() >> 4)) return std::nullopt;
        value = (value << 4) | digit;
    }
    return value;
}

std::optional<WindowRect> target_window_rect(platform::Windows* windows, std::string_view handle) {
    if (!windows) return std::nullopt;
    const auto id = parse_window_handle(handle);
    if (!id) return std::nullopt;
    // An iconified window keeps its last place on X11; following it there would put the panel
    // over whatever now occupies that spot.
    auto iconic = windows->is_iconic(*id);
    // A state that cannot be read counts the same as iconified: no target.
    if (!iconic || *iconic) return std::nullopt;
    auto frame = windows->frame_rect(*id);
    if (!frame || frame->width < 1 || frame->height < 1) return std::nullopt;
    return *frame;
}

int panel_width(std::optional<double> scale) {
    if (!scale) return kPanelWidth;
    return saturate(std::round(kPanelWidth * *scale));  // std::round: half away from zero
}

// With a reference at left 100 and 1200 wide, and a panel of 280, the offset is 1200 - 280 - 12 =
// 908 and x is 1008. At 250 wide the offset is -42, so x stays 100. The sums are done in long long
// because a saturated width or a far-off position would overflow an int.
ScreenPoint panel_position(const WindowRect& reference, int width) {
    const long long offset = static_cast<long long>(reference.width) - width - kPanelInset;
    const long long x = offset >= 1 ? reference.left + offset : reference.left;
    const long long y = static_cast<long long>(reference.top) + kPanelInset;
    return {saturate(static_cast<double>(x)), saturate(static_cast<double>(y))};
}

shell::WindowSpec recording_panel_spec() {
    return recording_window_spec(kRecordingPanelLabel, "Velto Recording", "index.html?recordingPanel=1", kPanelWidth,
                                 kPanelHeight);
}

shell::WindowSpec countdown_window_spec() {
    // The square size is only a start: place_countdown_window replaces it whenever there is a
    // reference.
    shell::WindowSpec spec =
        recording_window_spec(kCountdownLabel, "Velto Countdown", "index.html?countdown=1", kCountdownSize, kCountdownSize);
    // A managed window's frame would take the clicks its empty input shape lets through.
    spec.popup = true;
    spec.always_on_top = false;
    return spec;
}

std::optional<WindowRect> reference_rect(const std::optional<WindowRect>& target) {
    if (target) return target;
    auto monitor = primary_monitor();
    // Two layers: the monitor query itself can fail, or succeed and report no primary monitor.
    // Both end as no reference.
    if (!monitor || !*monitor) return std::nullopt;
    const MonitorInfo& m = **monitor;
    return WindowRect{m.x, m.y, m.width, m.height};
}

Done place_panel_window(GtkWindow* panel, const std::optional<WindowRect>& target) {
    if (!panel) return std::unexpected(std::string("Failed to place the recording panel: the window is gone"));
    const auto reference = reference_rect(target);
    // No reference is not an error: the window keeps its place and the open command goes on to
    // show it.
    if (!reference) return {};
    const int scale = window_scale(panel);
    // At scale 2, a target at (100, 50) sized 1200 x 700 gives a panel 560 physical pixels wide,
    // placed at (728, 62), which is (364, 31) in window units.
    const ScreenPoint at = panel_position(*reference, panel_width(static_cast<double>(scale)));
    gtk_window_move(panel, to_window_units(at.x, scale), to_window_units(at.y, scale));
    return {};
}

Done place_countdown_window(GtkWindow* countdown, const std::optional<WindowRect>& target) {
    if (!countdown) return std::unexpected(std::string("Failed to size the countdown window: the window is gone"));
    const auto reference = reference_rect(target);
    if (!reference) return {};
    const int scale = window_scale(countdown);
    // GTK refuses a size below 1, and a reference one pixel wide at scale 2 floors to 0.
    const int width = std::max(1, to_window_units(reference->width, scale));
    const int height = std::max(1, to_window_units(reference->height, scale));
    // Not resizable by the user, so GTK holds the window at its default size: that is the size
    // to change, and the window follows it.
    gtk_widget_set_size_request(GTK_WIDGET(countdown), width, height);
    gtk_window_set_default_size(countdown, width, height);
    gtk_window_resize(countdown, width, height);
    gtk_window_move(countdown, to_window_units(reference->left, scale), to_window_units(reference->top, scale));
    return {};
}

void remember_panel_target(std::optional<std::string> handle) {
    std::lock_guard lock(target_mutex());
    target_text() = std::move(handle);
}

// Returns a copy, so the caller can go on using the text after the lock is released and another
// open has replaced it.
std::optional<std::string> panel_target() {
    std::lock_guard lock(target_mutex());
    return target_text();
}

// The signal handler, the thread and every queued move share one FollowedPanel, and the last of
// them frees it. `windows` is a plain pointer used by a detached thread, so it must stay alive
// until panel_followers() has dropped to 0.
void follow_target_window(GtkWindow* panel, platform::Windows* windows) {
    auto followed = std::make_shared<FollowedPanel>();
    followed->window = panel;
    g_signal_connect_data(
        panel, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
            (*static_cast<std::shared_ptr<FollowedPanel>*>(data))->gone.store(true);
        }),
        new std::shared_ptr<FollowedPanel>(followed),
        [](gpointer data, GClosure*) { delete static_cast<std::shared_ptr<FollowedPanel>*>(data); }, GConnectFlags{});

    // Raised before the thread starts, so a caller never reads 0 while a follower is about to run.
    followers().fetch_add(1);
    auto started = core::Thread::start({0, "velto-panel"}, [followed, windows] {
        // The last rectangle a move was queued for. It starts empty, so the first usable reading
        // always queues one move, and it survives an iconified spell: a target restored to the
        // same spot causes none.
        std::optional<WindowRect> placed;
        for (;;) {
            // Sleeping at the top makes every `continue` below wait a full period too, instead of
            // spinning.
            std::this_thread::sleep_for(kFollowPeriod);
            if (followed->gone.load()) break;
            // Read afresh each round, so opening the panel again for another target redirects this
            // thread without starting a second one.
            const auto text = panel_target();
            if (!text || text->empty()) continue;
            const auto rect = target_window_rect(windows, *text);
            if (!rect || rect->left < kOffScreenLeft || rect == placed) continue;
            placed = rect;
            queue_on_ui([followed, rect] {
                // The panel may have been destroyed while the move was queued. Destruction happens
                // on this same thread, so the flag cannot change between the test and the move.
                if (!followed->gone.load()) (void)place_panel_window(followed->window, rect);
            });
        }
        // Comes after the last use of `windows`, which is what lets a waiter on the count release
        // it.
        followers().fetch_sub(1);
    });
    if (!started) {
        std::fprintf(stderr, "velto: the recording panel cannot follow its target: %s\n", started.error().c_str());
        std::abort();
    }
    started->detach();
}

int panel_followers() { return followers().load(); }

// The handlers keep a reference to `shell`, so it must outlive every call of them. They also hand
// run_on_ui lambdas that write to their locals, which relies on it returning only once the lambda
// has finished.
void register_recording_window_commands(dispatch::CommandSet& commands, shell::Shell& shell) {
    dispatch::Registry registry = commands.registry(dispatch::Family::Window);

    // The target's rectangle is read here, on the command's own thread; the windows are made,
    // placed and shown on the UI thread.
    registry.add("open_recording_panel", [&shell](CommandContext& context, const std::optional<std::string>& hwnd) -> Done {
        // Stored before the UI work, so a follower already running turns to the new target. An
        // open without a handle clears it, and the follower then leaves the panel alone.
        remember_panel_target(hwnd);
        const auto target = target_of(context, hwnd);
        platform::Windows* windows = context.platform.windows.get();
        Done result;
        shell.run_on_ui([&] {
            if (GtkWindow* existing = shell.window(kRecordingPanelLabel)) {
                // No follower is started here: the one begun when this window was created is still
                // running.
                result = place_panel_window(existing, target);
                if (result) result = show_without_activating(existing);
                return;
            }
            auto created = shell.create_window(recording_panel_spec());
            if (!created) {
                result = std::unexpected("Failed to create the recording panel: " + created.error());
                return;
            }
            // Before the window is shown, since the focus-on-map hint matters at the moment of
            // mapping.
            keep_off_focus(*created);
            result = place_panel_window(*created, target);
            if (result) result = show_without_activating(*created);
            if (result) follow_target_window(*created, windows);
        });
        return result;
    });

    registry.add("close_recording_panel", [&shell](CommandContext&) -> Done {
        // Destroying the panel fires the signal that sets `gone`, and its follower ends at its
        // next wake-up. With no panel open the command still succeeds.
        shell.run_on_ui([&] {
            // Destroyed outright: the panel's page gets no close request to hold it back.
            if (GtkWindow* panel = shell.window(kRecordingPanelLabel)) gtk_widget_destroy(GTK_WIDGET(panel));
        });
        return {};
    });

    registry.add("open_recording_countdown",
                 [&shell](CommandContext& context, const std::optional<std::string>& hwnd) -> Done {
                     const auto target = target_of(context, hwnd);
                     Done result;
                     bool replaced = false;
                     shell.run_on_ui([&] {
                         if (GtkWindow* existing = shell.window(kCountdownLabel)) {
                             result = place_countdown_window(existing, target);
                             // Set only for a window that already existed and was placed, so a new
                             // or failed one sends no ready event from here.
                             replaced = result.has_value();
                             return;
                         }
                         auto created = shell.create_window(countdown_window_spec());
                         if (!created) {
                             result = std::unexpected("Failed to create countdown window: " + created.error());
                             return;
                         }
                         keep_off_focus(*created);
                         result = place_countdown_window(*created, target);
                     });
                     // A new page says it is ready once it is mounted; one already loaded
                     // cannot, so it is said for it.
                     if (replaced) (void)shell.emit("recording-countdown-ready", nullptr);
                     return result;
                 });

    registry.add("show_recording_countdown", [&shell](CommandContext&) -> Done {
        Done result;
        shell.run_on_ui([&] {
            GtkWindow* countdown = shell.window(kCountdownLabel);
            if (!countdown) {
                result = std::unexpected(std::string("Countdown window is not open"));
                return;
            }
            // An empty input shape: every click goes to the window beneath, the target.
            cairo_region_t* nothing = cairo_region_create();
            // The region must be empty, not null: GTK takes null as removing the shape, and the
            // countdown would catch clicks again. GTK keeps its own copy, so ours is freed right
            // after. Setting it before the show leaves no moment when the visible window blocks
            // the target.
            gtk_widget_input_shape_combine_region(GTK_WIDGET(countdown), nothing);
            cairo_region_destroy(nothing);
            result = show_without_activating(countdown);
        });
        return result;
    });

    registry.add("close_recording_countdown", [&shell](CommandContext&) -> Done {
        shell.run_on_ui([&] {
            if (GtkWindow* countdown = shell.window(kCountdownLabel)) gtk_widget_destroy(GTK_WIDGET(countdown));
        });
        return {};
    });
}

}  // namespace velto::app::windows
