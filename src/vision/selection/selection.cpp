/*
 * Lets the user pick an area or a point on an overlay and turns the outcome into a value or a
 * CommandError. A capture function rejects a null selection, then hands the blocking select call
 * to run_selection, which starts a thread and waits on a Channel shared by both threads. The
 * Waited value that comes back decides between an error and going on. An area must then pass the
 * size check before area_data_url makes its PNG, while a point is answered as it is.
 */
#include "vision/selection/selection.hpp"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <variant>

#include "dispatch/registry.hpp"
#include "platform/platform.hpp"
#include "vision/capture/area_capture.hpp"
#include "vision/screenshots/png.hpp"

namespace velto::vision::selection {

namespace {

// The one hand-over between the overlay's thread and the waiting call: at most one result,
// and whether the thread is done, result or not.
template <class T>
class Channel {
public:
    // Stores without waking the waiter, which waits for closed_ and not for a value, so a send
    // must be followed by close().
    void send(T value) {
        std::lock_guard lock(mutex_);
        value_ = std::move(value);
    }
    void close() {
        {
            // closed_ changes under the mutex so that the waiter cannot find it false and go to
            // sleep just after the notification has passed.
            std::lock_guard lock(mutex_);
            closed_ = true;
        }
        cv_.notify_all();
    }
    // True when the thread is done within `timeout`.
    bool wait_closed(std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        // The predicate covers spurious wake-ups and a close() that came before the wait; after a
        // time-out its value is the answer.
        return cv_.wait_for(lock, timeout, [&] { return closed_; });
    }
    std::optional<T> take() {
        std::lock_guard lock(mutex_);
        // Moving out leaves the optional engaged with a moved-from value, so this is good for one
        // call only.
        return std::move(value_);
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::optional<T> value_;
    bool closed_ = false;
};

enum class Waited { Result, Cancelled, TimedOut, NoThread };

// Runs `select` (a Selection member) on a thread of its own and waits for it: the thread is
// always joined before this returns, so when it answers the overlay is gone. A result that
// comes after the time-out is dropped.
template <class T, class Select>
std::pair<Waited, std::optional<T>> run_selection(Select select, std::chrono::milliseconds timeout, std::string& failure) {
    // Declared before the thread and so destroyed after it, because the lambda holds references to
    // the channel and to `select`.
    Channel<T> channel;
    std::jthread thread;
    try {
        thread = std::jthread([&](std::stop_token stop) {
            auto answer = select(stop);
            // Any alternative other than T sends nothing; the close() below still ends the wait,
            // and the empty channel is reported as Cancelled.
            if (auto* value = std::get_if<T>(&answer)) channel.send(std::move(*value));
            channel.close();
        });
    } catch (const std::system_error& e) {
        failure = e.what();
        return {Waited::NoThread, std::nullopt};
    }
    if (!channel.wait_closed(timeout)) {
        // The join lasts until `select` returns, so the call can exceed `timeout` by the time the
        // overlay takes to react to the stop.
        thread.request_stop();
        thread.join();
        return {Waited::TimedOut, std::nullopt};
    }
    thread.join();
    auto value = channel.take();
    if (!value) return {Waited::Cancelled, std::nullopt};
    return {Waited::Result, std::move(value)};
}

core::CommandError no_thread(const std::string& why) {
    return {core::ErrorCategory::SystemError, "The selection window could not be started: " + why};
}

// The PNG data URL of the area, or the empty text when neither the overlay's pixels nor a
// new capture can give it.
std::string area_data_url(platform::SelectedArea& area, const screenshots::ScreenSource& screen) {
    std::optional<platform::ScreenImage> image = std::move(area.pixels);
    // Pixels of another size would contradict the width and height in the answer: a 200x99 image
    // for a 200x100 area is dropped and the screen captured instead.
    if (!image || image->width != area.rect.width || image->height != area.rect.height) {
        auto captured = screenshots::area_image(screen, area.rect.x, area.rect.y, area.rect.width, area.rect.height);
        if (!captured) return {};
        image = std::move(*captured);
    }
    // The server leaves the padding byte of 24-bit pixels undefined: read as alpha it would
    // make the picture see-through.
    platform::make_opaque(*image);
    auto png = screenshots::encode_png(*image);
    if (!png) return {};
    return capture::create_data_url(*png);
}

}  // namespace

nlohmann::ordered_json AreaSelection::to_json() const {
    nlohmann::ordered_json j;
    // ordered_json keeps insertion order, so these assignments fix the order of the keys.
    j["x"] = x;
    j["y"] = y;
    j["width"] = width;
    j["height"] = height;
    j["data_url"] = data_url;
    return j;
}

nlohmann::ordered_json SelectedPoint::to_json() const {
    nlohmann::ordered_json j;
    j["x"] = x;
    j["y"] = y;
    return j;
}

std::expected<AreaSelection, core::CommandError> capture_area_with_selection(platform::Selection* selection,
                                                                             const screenshots::ScreenSource& screen,
                                                                             std::chrono::milliseconds timeout) {
    if (selection == nullptr) return std::unexpected(core::CommandError{core::ErrorCategory::Cancelled, kAreaCancelled});
    std::string failure;
    auto [waited, area] = run_selection<platform::SelectedArea>(
        [selection](std::stop_token stop) { return selection->select_area(stop); }, timeout, failure);
    // Only Result leaves the switch, and it alone comes with a value, so `area` can be
    // dereferenced below.
    switch (waited) {
        case Waited::NoThread: return std::unexpected(no_thread(failure));
        case Waited::TimedOut: return std::unexpected(core::CommandError{core::ErrorCategory::Timeout, kAreaTimeout});
        case Waited::Cancelled: return std::unexpected(core::CommandError{core::ErrorCategory::Cancelled, kAreaCancelled});
        case Waited::Result: break;
    }
    // One short side is enough to refuse: 10x100 fails, 11x11 passes. Checking first spares a
    // refused area the capture and the encoding.
    if (area->rect.width < kMinimumSide || area->rect.height < kMinimumSide)
        return std::unexpected(core::CommandError{core::ErrorCategory::InvalidParameters, kTooSmall});
    AreaSelection result{area->rect.x, area->rect.y, area->rect.width, area->rect.height, {}};
    result.data_url = area_data_url(*area, screen);
    return result;
}

std::expected<SelectedPoint, core::CommandError> capture_point_with_selection(platform::Selection* selection,
                                                                              std::chrono::milliseconds timeout) {
    if (selection == nullptr) return std::unexpected(core::CommandError{core::ErrorCategory::Cancelled, kPointCancelled});
    std::string failure;
    auto [waited, point] = run_selection<platform::ScreenPoint>(
        [selection](std::stop_token stop) { return selection->select_point(stop); }, timeout, failure);
    switch (waited) {
        case Waited::NoThread: return std::unexpected(no_thread(failure));
        case Waited::TimedOut: return std::unexpected(core::CommandError{core::ErrorCategory::Timeout, kPointTimeout});
        case Waited::Cancelled: return std::unexpected(core::CommandError{core::ErrorCategory::Cancelled, kPointCancelled});
        case Waited::Result: break;
    }
    // Coordinates pass without a range check, so negative ones are kept.
    return SelectedPoint{point->x, point->y};
}

void register_selection_commands(dispatch::CommandSet& commands, std::chrono::milliseconds timeout) {
    dispatch::Registry registry = commands.registry(dispatch::Family::AreaCapture);
    // `timeout` is captured by value, so the handler does not depend on this function's parameter.
    registry.add("capture_area_with_selection",
                 [timeout](dispatch::CommandContext& ctx) -> std::expected<nlohmann::ordered_json, core::CommandError> {
                     auto area = capture_area_with_selection(ctx.platform.selection.get(),
                                                             screenshots::screen_source(&ctx.platform), timeout);
                     if (!area) return std::unexpected(std::move(area.error()));
                     return area->to_json();
                 });
    registry.add("capture_point_with_selection",
                 [timeout](dispatch::CommandContext& ctx) -> std::expected<nlohmann::ordered_json, core::CommandError> {
                     auto point = capture_point_with_selection(ctx.platform.selection.get(), timeout);
                     if (!point) return std::unexpected(std::move(point.error()));
                     return point->to_json();
                 });
}

}  // namespace velto::vision::selection
