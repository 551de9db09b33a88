/*
 * Looks for a template picture on the screen and clicks where it is found. A click request goes
 * through options_for, which chooses between all monitors and one rectangle, then
 * find_image_in_region, which decodes the template, captures, masks and matches, then click_at,
 * and last a debug PNG of the searched picture. Positions change their frame on the way, from the
 * captured picture to the virtual screen or the rectangle and at last to the root window, so each
 * step must add exactly the shift the earlier ones left out. find_image_present runs the same
 * search without clicking.
 */
#include "vision/search/image_search.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>

#include "core/files.hpp"
#include "core/logging.hpp"
#include "core/numbers.hpp"
#include "input/mouse/click.hpp"
#include "platform/input.hpp"
#include "platform/platform.hpp"
#include "system/screens/screen_info.hpp"
#include "vision/matching/template_search.hpp"
#include "vision/screenshots/png.hpp"

namespace velto::vision::search {
namespace {

using core::json_read::FieldCursor;

core::AppError init_error(std::string text) { return core::AppError::input_init(std::move(text)); }

std::uint64_t now_ms() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
    // A clock set before 1970 gives a negative count, which would turn into a huge number when
    // made unsigned.
    return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

// Takes integers as well as fractions and narrows to float: 0.8 is kept as about 0.800000012, and
// find_image_in_region widens that same value to double for the match.
core::json_read::Read<float> read_f32(const nlohmann::json& v) {
    if (!v.is_number()) return std::unexpected(core::json_read::invalid_type(v, "f32"));
    return static_cast<float>(v.get<double>());
}

// A capture of `area`: BGRA, as ScreenCapture promises and the search's picture is.
std::expected<void, std::string> capture_bgra(platform::ScreenCapture& capture, const platform::ScreenRect& area,
                                              platform::ScreenImage& into) {
    if (auto done = capture.capture_into(area, into); !done) return done;
    // The assembling below copies four bytes per pixel, so a three-byte layout would be read out
    // of step and past its end.
    if (into.layout != platform::PixelLayout::Bgra) return std::unexpected(std::string("the capture is not BGRA"));
    return {};
}

}  // namespace

// The cursor carries the first failure along, so the fields are read without a check after each
// one and failed() is asked once after finish(). Only search_area may be left out.
std::expected<ImageRecognitionParameters, std::string> read_image_recognition_parameters(const nlohmann::json& value) {
    ImageRecognitionParameters p;
    FieldCursor c(value, "ImageRecognitionParameters", 8);
    c.required("template_image_data", p.template_image_data);
    c.optional("search_area", p.search_area, &read_search_area);
    c.required("confidence_threshold", p.confidence_threshold, &read_f32);
    c.required("match_method", p.match_method);
    c.required("recognition_mode", p.recognition_mode);
    c.required("image_source", p.image_source);
    c.required("x", p.x);
    c.required("y", p.y);
    c.finish();
    if (c.failed()) return std::unexpected(c.error());
    return p;
}

// The capture is borrowed from the platform, so the Screen must not outlive it. With a null
// platform or no capture, `capture` stays null and `monitors` unset, which find_image_in_region
// reports as an error.
Screen desktop_screen(platform::Platform* platform) {
    Screen screen;
    if (platform != nullptr) screen.capture = platform->screen_capture.get();
    if (screen.capture != nullptr) {
        screen.monitors = system::screens::capture_monitors(platform->screens.get(), *screen.capture);
    }
    screen.masked = area::own_window_areas(platform);
    return screen;
}

// Strict standard base64: every symbol is checked before any is decoded, and whitespace, missing
// padding and stray bits at the end are refused. Empty text gives empty bytes.
std::expected<std::vector<std::uint8_t>, std::string> decode_base64(std::string_view text) {
    auto value_of = [](unsigned char ch) -> int {
        if (ch >= 'A' && ch <= 'Z') return ch - 'A';
        if (ch >= 'a' && ch <= 'z') return ch - 'a' + 26;
        if (ch >= '0' && ch <= '9') return ch - '0' + 52;
        if (ch == '+') return 62;
        if (ch == '/') return 63;
        return -1;
    };
    // At most two '=' count as padding. A third one stays in the body and is reported there as
    // invalid padding.
    std::size_t padding = 0;
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
    const std::string_view body = text.substr(0, text.size() - padding);
    for (std::size_t i = 0; i < body.size(); ++i) {
        const auto ch = static_cast<unsigned char>(body[i]);
        if (value_of(ch) < 0) {
            if (ch == '=') return std::unexpected("Invalid padding");
            return std::unexpected(fmt::format("Invalid symbol {}, offset {}.", static_cast<int>(ch), i));
        }
    }
    // A single symbol left over holds 6 bits, too few for a byte.
    if (body.size() % 4 == 1) return std::unexpected("Invalid input length.");
    if ((body.size() + padding) % 4 != 0) return std::unexpected("Invalid padding");
    std::vector<std::uint8_t> out;
    // A tail of two or three symbols adds one or two bytes to the full groups, hence the 2.
    out.reserve(body.size() / 4 * 3 + 2);
    std::uint32_t bits = 0;
    int count = 0;
    for (char ch : body) {
        // `count` is the number of bits not yet written, and those written are masked off, so
        // `bits` stays small however long the text is. For TQ==, T is 19 and Q is 16: 19 * 64 + 16
        // = 1232 with 12 bits waiting, 1232 >> 4 gives the byte 77, and the 4 bits left are 0.
        bits = (bits << 6) | static_cast<std::uint32_t>(value_of(static_cast<unsigned char>(ch)));
        count += 6;
        if (count >= 8) {
            count -= 8;
            out.push_back(static_cast<std::uint8_t>(bits >> count));
            bits &= (1u << count) - 1;
        }
    }
    // The last symbol may carry bits that belong to no byte, and they must be zero so that each
    // byte string has a single spelling. TR== leaves a 1 there and is refused, naming symbol 82 at
    // offset 1.
    if (bits != 0) {
        const std::size_t last = body.size() - 1;
        return std::unexpected(fmt::format("Invalid last symbol {}, offset {}.", static_cast<int>(body[last]), last));
    }
    return out;
}

// Accepts bare base64 or a data URL. In a data URL the payload runs from the first comma to the
// second one or the end, so whatever follows a second comma is ignored.
std::expected<std::vector<std::uint8_t>, core::AppError> decode_template_image(const std::string& text) {
    std::string_view payload = text;
    if (text.size() > 10 && text.starts_with("data:image/")) {
        const std::size_t first = text.find(',');
        if (first == std::string::npos) return std::unexpected(init_error("Invalid data URL format"));
        const std::size_t second = text.find(',', first + 1);
        payload =
            std::string_view(text).substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    }
    if (payload.empty()) return std::unexpected(init_error("Base64 data is empty"));
    auto bytes = decode_base64(payload);
    if (!bytes) return std::unexpected(init_error(fmt::format("Failed to decode base64 template: {}", bytes.error())));
    if (bytes->empty()) return std::unexpected(init_error("Decoded data is empty"));
    return std::move(*bytes);
}

// The smallest rectangle around all monitors: one at x -800, 800 wide, beside one at x 0, 1920
// wide, gives x -800 and width 2720. Edges are summed in long long, since a position plus a width
// can exceed an int.
platform::ScreenRect total_bounds(const std::vector<platform::Monitor>& monitors) {
    if (monitors.empty()) return {};
    long long left = monitors[0].bounds.x, top = monitors[0].bounds.y;
    long long right = left + monitors[0].bounds.width, bottom = top + monitors[0].bounds.height;
    for (const auto& m : monitors) {
        left = std::min<long long>(left, m.bounds.x);
        top = std::min<long long>(top, m.bounds.y);
        right = std::max<long long>(right, static_cast<long long>(m.bounds.x) + m.bounds.width);
        bottom = std::max<long long>(bottom, static_cast<long long>(m.bounds.y) + m.bounds.height);
    }
    return {static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left), static_cast<int>(bottom - top)};
}

// Lays the captures out in one picture as the monitors stand on the desktop. Parts that no capture
// covers stay opaque black, and where monitors overlap the later capture wins.
platform::ScreenImage assemble_screen_captures(const std::vector<Captured>& captures, const platform::ScreenRect& bounds) {
    platform::ScreenImage picture;
    picture.width = std::max(bounds.width, 0);
    picture.height = std::max(bounds.height, 0);
    picture.stride = static_cast<std::size_t>(picture.width) * 4;
    picture.pixels.assign(picture.stride * static_cast<std::size_t>(picture.height), 0);
    for (std::size_t i = 3; i < picture.pixels.size(); i += 4) picture.pixels[i] = 255;  // opaque black
    for (const Captured& c : captures) {
        const platform::ScreenImage& pixels = c.image;  // BGRA
        // The capture's rectangle in the picture, cut to it.
        const long long left = static_cast<long long>(c.monitor.bounds.x) - bounds.x;
        const long long top = static_cast<long long>(c.monitor.bounds.y) - bounds.y;
        // With a capture 100 pixels left of the bounds and 800 wide, `left` is -100: columns 0 to
        // 699 of the picture are filled, from column 100 of the capture on.
        const long long from_x = std::max(0LL, left), to_x = std::min<long long>(picture.width, left + pixels.width);
        const long long from_y = std::max(0LL, top), to_y = std::min<long long>(picture.height, top + pixels.height);
        // A capture wholly outside has an empty range here, and its negative width would become a
        // huge byte count below.
        if (from_x >= to_x || from_y >= to_y) continue;
        const std::size_t bytes = static_cast<std::size_t>(to_x - from_x) * 4;
        for (long long y = from_y; y < to_y; ++y)
            std::memcpy(picture.row(static_cast<int>(y)) + from_x * 4,
                        pixels.row(static_cast<int>(y - top)) + (from_x - left) * 4, bytes);
    }
    return picture;
}

// The position returned is not yet a root-window one: it counts from the corner of total_bounds
// when the monitors are captured, and from the rectangle's own corner when a search area is given.
// The caller has to add the rest.
std::expected<ImageSearchResult, core::AppError> find_image_in_region(const ImageRecognitionParameters& parameters,
                                                                      const ImageSearchOptions& options,
                                                                      const Screen& screen) {
    // Decoded before the screen is read, so a bad template fails without a capture.
    auto template_bytes = decode_template_image(parameters.template_image_data);
    if (!template_bytes) return std::unexpected(std::move(template_bytes.error()));
    if (screen.capture == nullptr)
        return std::unexpected(init_error("Failed to execute screen capture: this desktop cannot be read"));

    platform::ScreenImage picture;            // BGRA
    std::int32_t shift_x = 0, shift_y = 0;    // from the picture's corner to the virtual screen's
    std::int32_t origin_x = 0, origin_y = 0;  // the picture's corner on the root window
    if (options.capture_screens) {
        auto monitors = screen.monitors ? screen.monitors()
                                        : std::expected<std::vector<platform::Monitor>, std::string>(
                                              std::unexpected(std::string("no monitor list")));
        if (!monitors)
            return std::unexpected(init_error(fmt::format("Failed to get screen configuration: {}", monitors.error())));
        const platform::ScreenRect bounds = total_bounds(*monitors);
        std::vector<Captured> kept;
        for (const platform::Monitor& m : *monitors) {
            platform::ScreenImage image;
            // A monitor that cannot be read is left out, as long as another one can be.
            if (auto done = capture_bgra(*screen.capture, m.bounds, image); !done) {
                core::Logger::log(
                    core::LogCategory::System,
                    fmt::format("image search: monitor at ({}, {}) not captured: {}", m.bounds.x, m.bounds.y, done.error()));
                continue;
            }
            kept.push_back({std::move(image), m});
        }
        // Also the answer when the monitor list itself is empty.
        if (kept.empty()) return std::unexpected(init_error("No screen captures succeeded"));
        if (kept.size() == 1) {
            picture = std::move(kept[0].image);
            // The picture starts at this monitor's corner, not at that of the bounds. If monitors
            // stand at x -800 and 0 and only the second was read, the shift is 0 - (-800) = 800: a
            // match at 100 is reported as 900, and adding the bounds' -800 later leads back to
            // 100.
            shift_x = kept[0].monitor.bounds.x - bounds.x;
            shift_y = kept[0].monitor.bounds.y - bounds.y;
            origin_x = kept[0].monitor.bounds.x;
            origin_y = kept[0].monitor.bounds.y;
        } else {
            picture = assemble_screen_captures(kept, bounds);
            // The assembled picture starts at the corner of the bounds, so the shift stays 0.
            origin_x = bounds.x;
            origin_y = bounds.y;
        }
    } else {
        // The rectangle itself, read now: the picture is the screen the user means.
        platform::ScreenRect area{options.offset_x, options.offset_y, options.width, options.height};
        if (screen.monitors) {
            // The rectangle counts from the corner of the virtual screen, so that corner is added
            // to reach the root window. If the monitors cannot be listed, the offsets are used as
            // they are; execute_image_recognition_click does the same, and the two must agree or
            // the click lands beside the match.
            if (auto monitors = screen.monitors(); monitors) {
                const platform::ScreenRect bounds = total_bounds(*monitors);
                area.x = core::wrapping_add(area.x, bounds.x);
                area.y = core::wrapping_add(area.y, bounds.y);
            }
        }
        if (auto done = capture_bgra(*screen.capture, area, picture); !done)
            return std::unexpected(init_error(fmt::format("Failed to capture the search area: {}", done.error())));
        origin_x = area.x;
        origin_y = area.y;
    }
    // Comes before matching, and the same picture is moved into the result, so the search and the
    // debug copy both work on the masked pixels. The origin relates the picture to the root
    // window.
    if (screen.masked) area::mask_areas(picture, origin_x, origin_y, screen.masked());

    // The requested match method counts only in manual mode; any other mode is searched with
    // "auto".
    const std::string method = parameters.recognition_mode == "manual" ? parameters.match_method : "auto";
    const double confidence = static_cast<double>(parameters.confidence_threshold);
    auto match = matching::find_template(*template_bytes, picture, confidence, method);
    if (!match) return std::unexpected(init_error(fmt::format("Image processing error: {}", match.error())));

    ImageSearchResult result;
    result.found = match->found;
    result.confidence = match->confidence;
    result.x = core::wrapping_add(match->x, shift_x);
    result.y = core::wrapping_add(match->y, shift_y);
    result.picture = std::move(picture);
    return result;
}

// A search area switches from capturing the monitors to capturing that one rectangle; without one
// the options keep their defaults.
ImageSearchOptions options_for(const ImageRecognitionParameters& parameters) {
    ImageSearchOptions options;
    if (parameters.search_area) {
        const Area& a = parameters.search_area->area;
        options.capture_screens = false;
        options.offset_x = a.x;
        options.offset_y = a.y;
        options.width = a.width;
        options.height = a.height;
    }
    return options;
}

// The position is passed on as find_image_in_region gives it: within the search area if there is
// one, otherwise from the corner of total_bounds.
std::expected<ImagePresence, core::AppError> find_image_present(const ImageRecognitionParameters& parameters,
                                                                const Screen& screen) {
    auto result = find_image_in_region(parameters, options_for(parameters), screen);
    if (!result) return std::unexpected(std::move(result.error()));
    return ImagePresence{result->found, result->confidence, result->x, result->y};
}

// Moves, presses and releases the left button with 50 ms between the steps. Without a pointer it
// fails before anything moves, and a failed step ends the click with a mouse error that carries
// the target position.
std::expected<void, core::AppError> click_at(std::int32_t x, std::int32_t y, const input::mouse::Hands& hands) {
    if (hands.pointer == nullptr) return std::unexpected(input::mouse::input_unavailable());
    auto mouse_error = [&](std::string reason) {
        return core::AppError(core::InputError{core::input_error::Mouse{x, y, std::move(reason)}});
    };
    core::Logger::log(core::LogCategory::Mouse, fmt::format("OpenCV click at ({}, {}) successful", x, y));
    if (auto moved = hands.pointer->move_to(x, y); !moved) return std::unexpected(mouse_error(moved.error()));
    hands.clock().sleep_ms(50);
    if (auto pressed = hands.pointer->press(platform::MouseButton::Left); !pressed)
        return std::unexpected(mouse_error(pressed.error()));
    hands.clock().sleep_ms(50);
    if (auto released = hands.pointer->release(platform::MouseButton::Left); !released) {
        // The press went through, so the button may still be down; without this second attempt it
        // could stay held after the error.
        hands.pointer->release_held();
        return std::unexpected(mouse_error(released.error()));
    }
    return {};
}

// Only names the folder; save_debug_screenshot makes it when there is something to store.
std::expected<std::filesystem::path, std::string> default_debug_dir() {
    auto temp = core::files::user_temp_dir();
    if (!temp) return std::unexpected(temp.error());
    return *temp / "velto_debug";
}

std::expected<void, core::AppError> save_debug_screenshot(const platform::ScreenImage& picture,
                                                          const std::filesystem::path& debug_dir) {
    if (auto made = core::files::ensure_private_dir(debug_dir); !made)
        return std::unexpected(init_error(fmt::format("Failed to create debug directory: {}", made.error().message())));
    // The file holds red, green and blue.
    auto png = screenshots::encode_png(picture);
    if (!png) return std::unexpected(init_error(fmt::format("Failed to save debug screenshot: {}", png.error())));
    const auto target = debug_dir / fmt::format("screenshot_debug_{}.png", now_ms());
    if (auto written = core::files::write_private_file_atomic(target, *png); !written)
        return std::unexpected(init_error(fmt::format("Failed to save debug screenshot: {}", written.error())));
    // Pruned after the write, so the new file counts among those kept.
    prune_debug_screenshots(debug_dir, kKeptDebugScreenshots);
    return {};
}

// Removes the oldest debug screenshots until `keep` are left. Files with other names are not
// touched, and a folder that cannot be listed simply yields nothing to remove.
void prune_debug_screenshots(const std::filesystem::path& debug_dir, std::size_t keep) {
    // The names carry the millisecond of their making: in name order, oldest first.
    std::vector<std::filesystem::path> shots;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(debug_dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!name.starts_with("screenshot_debug_") || !name.ends_with(".png")) continue;
        // The prefix is 17 characters long and the ending 4. The prefix ends in an underscore, so
        // the two cannot overlap, and a name that passed both tests has at least 21 characters:
        // the subtraction cannot go below zero.
        const std::string_view stamp = std::string_view(name).substr(17, name.size() - 17 - 4);
        if (stamp.empty() || !std::all_of(stamp.begin(), stamp.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
        shots.push_back(it->path());
    }
    if (shots.size() <= keep) return;
    std::sort(shots.begin(), shots.end(), [](const auto& a, const auto& b) {
        const std::string x = a.filename().string(), y = b.filename().string();
        // The shorter name has the smaller number, so 999 sorts before 1000, which a plain text
        // comparison would put the other way round.
        return x.size() != y.size() ? x.size() < y.size() : x < y;
    });
    // With 5 shots and `keep` 3, indexes 0 and 1 go, the two oldest.
    for (std::size_t i = 0; i + keep < shots.size(); ++i) {
        std::error_code removed;
        std::filesystem::remove(shots[i], removed);  // another Velto of this user may have removed it first
    }
}

core::CommandResponse create_success_response(std::int32_t x, std::int32_t y, float confidence) {
    return core::CommandResponse::make_success(
        core::ActionType::MouseClick,
        fmt::format("Image found and clicked at ({}, {}) with confidence {:.3f}", x, y, confidence),
        core::action_metadata::Mouse{x, y, core::ButtonType::Left});
}

// An image that is not on the screen is an ordinary outcome, not an error: the response is made as
// a success and differs in its text and in having no mouse position.
core::CommandResponse create_failure_response() {
    return core::CommandResponse::make_success(core::ActionType::MouseClick, "Image not found");
}

// Errors come from the search or the click itself. A search that finds nothing returns early,
// without a click and without a debug copy.
std::expected<core::CommandResponse, core::AppError> execute_image_recognition_click(
    const ImageRecognitionParameters& parameters, const Screen& screen, const input::mouse::Hands& hands,
    const std::filesystem::path& debug_dir) {
    const ImageSearchOptions options = options_for(parameters);
    auto result = find_image_in_region(parameters, options, screen);
    if (!result) return std::unexpected(std::move(result.error()));
    if (!result->found) return create_failure_response();

    // The request's x and y are an offset from the match position, so a click can land beside the
    // found point.
    std::int32_t x = core::wrapping_add(result->x, parameters.x);
    std::int32_t y = core::wrapping_add(result->y, parameters.y);
    if (!options.capture_screens) {
        // A match inside a search area counts from the rectangle's corner, so its offset comes
        // back in here. With offset 50 and a match at 10 this gives 60, still relative to the
        // virtual screen.
        x = core::wrapping_add(x, options.offset_x);
        y = core::wrapping_add(y, options.offset_y);
    }
    // The last step to root-window pixels: with the bounds starting at -800, 60 becomes -740,
    // which is column 10 of the rectangle captured from -750 on.
    if (screen.monitors) {
        if (auto monitors = screen.monitors(); monitors) {
            const platform::ScreenRect bounds = total_bounds(*monitors);
            x = core::wrapping_add(x, bounds.x);
            y = core::wrapping_add(y, bounds.y);
        }
    }
    if (auto clicked = click_at(x, y, hands); !clicked) return std::unexpected(std::move(clicked.error()));
    // The click has happened: a debug copy that cannot be kept is worth a log line, not a
    // failed action.
    if (auto saved = save_debug_screenshot(result->picture, debug_dir); !saved)
        core::Logger::log(core::LogCategory::Error, saved.error().to_string());
    return create_success_response(x, y, static_cast<float>(result->confidence));
}

}  // namespace velto::vision::search
