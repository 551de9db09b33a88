/*
 * Builds a desktop notification from the command's parameters and sends it, falling back to a
 * message box when the service refuses. show_notification gathers the text, timeout, picture and
 * sound, and takes the click action from the ActivationSlot, which must have been given its handle
 * beforehand for a click to do anything. A missing picture or click action does not stop the
 * notification. The outcome is a NotificationResult, or one text joining both failures, and each
 * stage writes trace lines.
 */
#include "desktop/notifications/display.hpp"

#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "core/app.hpp"
#include "desktop/media/sound_names.hpp"
#include "desktop/media/trace.hpp"
#include "platform/notifications.hpp"

namespace velto::desktop::notifications {

namespace {

constexpr std::string_view kDefaultTitle = "Notification";
// How long the service keeps each kind before withdrawing it.
constexpr std::int32_t kShortMs = 5000;
constexpr std::int32_t kLongMs = 25000;
// Zero is the notification service's value for no expiry, not an immediate one.
constexpr std::int32_t kNeverMs = 0;

// Follows links and accepts anything at the path, a folder included; a failed stat for whatever
// reason counts as absent.
bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

std::string join_lines(const std::optional<std::vector<std::string>>& messages) {
    std::string body;
    if (!messages) return body;
    // The line break goes between messages, so "a" and "b" give two lines with no trailing break,
    // and an empty message leaves a blank line.
    for (std::size_t i = 0; i < messages->size(); ++i) {
        if (i > 0) body.push_back('\n');
        body += (*messages)[i];
    }
    return body;
}

// A missing duration equals none of the words, so it takes the short timeout, as an unknown word
// does.
std::int32_t expire_timeout_for(const std::optional<std::string>& duration) {
    if (duration == "infinite") return kNeverMs;
    if (duration == "medium") return kLongMs;
    return kShortMs;
}

// Describes in the trace the choice made by expire_timeout_for, so the two must test the same
// words.
std::string_view duration_line(const std::optional<std::string>& duration) {
    if (duration == "short") return "⏱️ Using Linux short duration (~5 seconds)";
    if (duration == "medium") return "⏱️ Using Linux long duration (~20-25 seconds)";
    if (duration == "infinite") return "⏱️ Using infinite duration (no auto-dismiss)";
    return "⏱️ Using default Linux short duration (~5 seconds)";
}

// Used to build the notification ids, so two notifications of the same kind from one run carry the
// same id.
std::string process_id() { return std::to_string(::getpid()); }

// The sound hints of the notification, with their trace lines.
void add_sound(platform::Notification& n, const std::optional<std::string>& sound) {
    // Missing and empty names both leave the notification's sound fields untouched, which differs
    // from "silent": that one asks for the sound to be suppressed.
    if (!sound) {
        media::trace("🎵 No sound specified, no audio element");
        return;
    }
    media::trace(fmt::format("🎵 Sound parameter received: '{}'", *sound));
    if (sound->empty()) {
        media::trace("🎵 Empty sound path, no audio element");
        return;
    }
    media::trace(fmt::format("🎵 Processing sound type: {}", *sound));
    if (*sound == media::kSilent) {
        media::trace("🔇 Silent notification requested - adding silent audio element");
        n.suppress_sound = true;
        return;
    }
    // Names outside the table get the default's sound: "beep" gives "message".
    std::string_view theme = media::notification_sound_for(*sound);
    media::trace(fmt::format("🎵 Using Linux sound: {}", theme));
    n.sound_name = std::string(theme);
}

}  // namespace

nlohmann::ordered_json to_json(const NotificationResult& r) {
    nlohmann::ordered_json out;
    out["success"] = r.success;
    out["message"] = r.message;
    out["action_performed"] = r.action_performed;
    // A missing id is written as null, so the key is present either way.
    out["notification_id"] = r.notification_id ? nlohmann::ordered_json(*r.notification_id) : nullptr;
    return out;
}

std::string describe(const NotificationResult& r) {
    // Doubled braces print as single ones, and dump() puts the texts in quotes with their special
    // characters escaped, which keeps the line unbroken when a message holds a line break.
    return fmt::format("NotificationResult {{ success: {}, message: {}, action_performed: {}, notification_id: {} }}",
                       r.success, nlohmann::json(r.message).dump(), nlohmann::json(r.action_performed).dump(),
                       r.notification_id ? nlohmann::json(*r.notification_id).dump() : "None");
}

std::string html_escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Each input character is handled once, so the ampersands written by a replacement are not
    // escaped again. The bytes of UTF-8 letters match no case and pass unchanged.
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out.push_back(c);
        }
    }
    return out;
}

bool ActivationSlot::register_handle(ActivationHandle handle) {
    std::lock_guard lock(mutex_);
    // The first handle stays: a later registration is refused with false and changes nothing.
    if (handle_) return false;
    handle_ = std::move(handle);
    return true;
}

std::optional<std::function<void()>> ActivationSlot::callback_for(const std::optional<std::string>& launch) const {
    if (!launch || launch->empty()) return std::nullopt;
    std::lock_guard lock(mutex_);
    if (!handle_ || handle_->app == nullptr) return std::nullopt;
    // Copies the handle and the launch text, so the callback can run later without the lock and
    // after the parameters are gone. The app is held by pointer and must outlive the callback.
    return [handle = *handle_, launch = *launch] {
        if (handle.show_main) handle.show_main();
        (void)handle.app->emit("notification-activated", nlohmann::ordered_json(launch));  // the window is up anyway
    };
}

ActivationSlot& activation_slot() {
    // Created on the first call and shared by the whole process, so the registering code and the
    // notification command see the same handle.
    static ActivationSlot slot;
    return slot;
}

PictureRoots process_picture_roots() {
    PictureRoots roots;
    std::error_code ec;
    auto cwd = std::filesystem::current_path(ec);
    // A folder that cannot be determined stays unset rather than becoming an empty text.
    if (!ec) roots.current_dir = cwd.string();
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') roots.home = home;
    return roots;
}

std::string to_file_uri(std::string_view path) {
    if (path.size() >= 7 && path.starts_with("file://")) return std::string(path);
    std::string p(path);
    for (char& c : p)
        if (c == '\\') c = '/';
    return (p.starts_with("/") ? "file://" : "file:///") + p;
}

std::optional<std::string> look_up_picture(std::string_view path_view, const PictureRoots& roots) {
    const std::string path(path_view);
    media::trace("🖼️ Checking image path: " + path);
    // An absolute path, with a leading slash or a drive such as "C:\", is tried as it stands; if
    // it is missing, the folders below are not searched.
    if (path.starts_with("/") || path.find(":\\") != std::string::npos) {
        media::trace("🎯 Using absolute image path: " + path);
        if (!exists(path)) {
            media::trace("❌ Absolute image path does not exist");
            return std::nullopt;
        }
        media::trace("✅ Absolute image path exists!");
        std::string uri = to_file_uri(path);
        media::trace("✅ Using absolute image URI: " + uri);
        return uri;
    }
    const std::string home = roots.home.value_or("");
    // The order decides between files of the same name: the current folder wins over Downloads,
    // and Downloads over Desktop.
    const std::vector<std::string> candidates{
        path,
        roots.current_dir.value_or("") + "/" + path,
        home + "/Downloads/" + path,
        home + "/Desktop/" + path,
    };
    for (const auto& candidate : candidates) {
        media::trace("🔍 Checking image path: " + candidate);
        if (!exists(candidate)) continue;
        media::trace("✅ Image found at: " + candidate);
        // A name found in the current folder is given to the service as a full path: it
        // does not share our current folder.
        std::string full = candidate;
        // With "/work" as the current folder, "pic.png" becomes "/work/pic.png".
        if (!full.starts_with("/") && roots.current_dir) full = *roots.current_dir + "/" + candidate;
        std::string uri = to_file_uri(full);
        media::trace("✅ Using image URI: " + uri);
        return uri;
    }
    std::string missing = "❌ Image file not found in any of these locations:";
    for (const auto& candidate : candidates) missing += "\n   - " + candidate;
    media::trace(missing);
    return std::nullopt;
}

std::expected<NotificationResult, std::string> show_notification(const NotificationParameters& params,
                                                                 platform::Notifications* service,
                                                                 const ActivationSlot& activation) {
    media::trace("🔔 Showing Linux toast notification with params: " + describe(params));
    const std::string title = params.title.value_or(std::string(kDefaultTitle));
    const std::string body = join_lines(params.messages);

    platform::Notification n;
    n.summary = title;
    n.body = body;
    // Escaping is done after joining and leaves line breaks alone, so both forms of the body have
    // the same lines.
    n.body_markup = html_escape(body);
    n.expire_timeout_ms = expire_timeout_for(params.duration_type);
    if (params.image_path && !params.image_path->empty())
        n.image_uri = look_up_picture(*params.image_path, process_picture_roots());
    add_sound(n, params.sound_path);
    if (auto callback = activation.callback_for(params.launch)) n.on_default = std::move(*callback);

    media::trace("🔍 Starting toast notification creation...");
    std::string toast_error;
    if (service == nullptr) {
        toast_error = "Failed to show toast notification: this platform has no notification service";
    } else {
        media::trace("🔍 Trying default notifier...");
        // The notification is moved away here, so the code below works from `title` and `body`,
        // which were kept apart.
        auto sent = service->notify(std::move(n));
        if (sent) {
            media::trace("✅ Notification sent via default notifier!");
            media::trace("✅ Toast notification displayed successfully");
            media::trace(duration_line(params.duration_type));
            return NotificationResult{true, "Toast notification displayed successfully",
                                      "Displayed toast notification: " + title, "toast_" + process_id()};
        }
        media::trace("❌ Default notifier failed: " + sent.error());
        toast_error = "Failed to show toast notification: " + sent.error();
    }

    media::trace("❌ Failed to display toast notification: " + toast_error);
    media::trace("🔄 Trying fallback notification method...");
    std::string fallback_error;
    // Without a service both stages fail without a call, and the final error names both reasons.
    if (service == nullptr) {
        fallback_error = "Failed to show message box: this platform has no message box";
    } else if (auto boxed = service->message_box(title, body); boxed) {
        media::trace("✅ Fallback notification displayed");
        // Still a success for the caller; the texts and the "fallback_" id are what tell it from a
        // toast.
        return NotificationResult{true, "Fallback notification displayed successfully!",
                                  "Displayed fallback notification: " + title, "fallback_" + process_id()};
    } else {
        fallback_error = "Failed to show message box: " + boxed.error();
    }
    media::trace("❌ All notification methods failed");
    return std::unexpected("All notification methods failed. Toast: " + toast_error + " | Fallback: " + fallback_error);
}

std::expected<NotificationParameters, std::string> read_notification_parameters(const nlohmann::json& value) {
    NotificationParameters p;
    // The 8 matches the number of fields read below.
    core::json_read::FieldCursor c(value, "NotificationParameters", 8);
    c.optional("title", p.title);
    c.optional("messages", p.messages);
    c.optional("duration_type", p.duration_type);
    c.optional("minutes", p.minutes);
    c.optional("seconds", p.seconds);
    c.optional("image_path", p.image_path);
    c.optional("sound_path", p.sound_path);
    c.optional("launch", p.launch);
    c.finish();
    // Errors are looked at once, after the last field, so partly filled parameters are never
    // returned.
    if (c.failed()) return std::unexpected(c.error());
    return p;
}

}  // namespace velto::desktop::notifications
