/*
 * Lets go of input a run still holds, and keeps a file naming what is held so that the next start
 * can release what a killed process left down. A start deals with the old file first, then
 * launches a writer thread and listens to the platform's held input. The listener puts the newest
 * state into a queue shared under one mutex, and the thread saves it outside that lock.
 * Destruction flags the queue as stopping and joins the thread.
 */
#include "engine/held_input.hpp"

#include <fmt/format.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "core/files.hpp"
#include "core/logging.hpp"
#include "platform/platform.hpp"

namespace velto::engine {

namespace {

// Used in both directions, for writing and for reading. These names are stored on disk, so after a
// rename a record from an earlier run would lose that button on reading.
constexpr std::pair<platform::MouseButton, const char*> kButtonNames[] = {
    {platform::MouseButton::Left, "left"},       {platform::MouseButton::Right, "right"},
    {platform::MouseButton::Middle, "middle"},   {platform::MouseButton::Back, "back"},
    {platform::MouseButton::Forward, "forward"},
};

const char* button_name(platform::MouseButton button) {
    for (const auto& [b, name] : kButtonNames)
        if (b == button) return name;
    return "left";
}

std::optional<platform::MouseButton> button_named(const std::string& name) {
    for (const auto& [b, n] : kButtonNames)
        if (name == n) return b;
    return std::nullopt;
}

// Keysym 65 with the left button gives {"buttons":["left"],"keys":[65]}. Both arrays are written
// even when one is empty.
std::string record_text(const platform::HeldInput& held) {
    nlohmann::json doc = {{"keys", nlohmann::json::array()}, {"buttons", nlohmann::json::array()}};
    for (platform::KeySym k : held.keys) doc["keys"].push_back(k);
    for (platform::MouseButton b : held.buttons) doc["buttons"].push_back(button_name(b));
    return doc.dump();
}

// Only text that is not a JSON object is an error. A missing list, or an entry of the wrong type
// or with an unknown name, is skipped so that the remaining entries can still be released.
std::expected<LeftOverInput, std::string> read_record(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::unexpected(fmt::format("cannot open {}", file.string()));
    std::stringstream text;
    text << in.rdbuf();
    // The false makes the parser return a discarded value instead of throwing.
    const nlohmann::json doc = nlohmann::json::parse(text.str(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object())
        return std::unexpected(fmt::format("{} is not a record of held input", file.string()));
    LeftOverInput record;
    if (auto keys = doc.find("keys"); keys != doc.end() && keys->is_array())
        for (const auto& k : *keys)
            if (k.is_number_unsigned()) record.keys.push_back(k.get<platform::KeySym>());
    if (auto buttons = doc.find("buttons"); buttons != doc.end() && buttons->is_array())
        for (const auto& b : *buttons)
            if (b.is_string())
                if (auto button = button_named(b.get<std::string>())) record.buttons.push_back(*button);
    return record;
}

// Keysym 0xffe1 and the left button read as "key 0xffe1, left button".
std::string describe(const LeftOverInput& left) {
    std::string out;
    for (platform::KeySym k : left.keys) out += fmt::format("{}key {:#x}", out.empty() ? "" : ", ", k);
    for (platform::MouseButton b : left.buttons) out += fmt::format("{}{} button", out.empty() ? "" : ", ", button_name(b));
    return out;
}

}  // namespace

void release_held_input(platform::Platform* platform) {
    if (platform == nullptr) return;
    if (platform->pointer) platform->pointer->release_held();
    if (platform->keyboard) platform->keyboard->release_held();
}

std::expected<LeftOverInput, std::string> release_left_over_input(platform::Platform& platform,
                                                                  const std::filesystem::path& file) {
    std::error_code ec;
    // If the check itself fails it also returns false, and is treated as no record.
    if (!std::filesystem::exists(file, ec)) return LeftOverInput{};
    auto record = read_record(file);
    // Removed before the result is looked at, so an unreadable record is reported once and not at
    // each start.
    std::filesystem::remove(file, ec);
    if (!record) return std::unexpected(record.error());
    LeftOverInput released;
    std::string failures;
    if (!record->keys.empty() && platform.keyboard) {
        if (auto keys = platform.keyboard->release_if_down(record->keys)) released.keys = std::move(*keys);
        else failures += keys.error();
    }
    // Tried even when the keys failed; both errors are then joined by "; ". One failure is enough
    // to answer an error, although the other half may have been released.
    if (!record->buttons.empty() && platform.pointer) {
        if (auto buttons = platform.pointer->release_if_down(record->buttons)) released.buttons = std::move(*buttons);
        else failures += (failures.empty() ? "" : "; ") + buttons.error();
    }
    if (!failures.empty()) return std::unexpected(failures);
    return released;
}

namespace {

// Writes what the queue notes into `file` until the queue stops.
void keep_record(const std::shared_ptr<HeldInputRecord::Queue>& queue, const std::filesystem::path& file) {
    std::unique_lock lock(queue->mutex);
    bool reported = false;
    while (true) {
        queue->changed.wait(lock, [&] { return queue->pending.has_value() || queue->stopping; });
        // Tests for pending work rather than for stopping, so a state noted just before the stop
        // is still written.
        if (!queue->pending) return;
        const platform::HeldInput held = std::move(*queue->pending);
        queue->pending.reset();
        // Read under the same lock as the state, so the number matches what is saved. If changes 6
        // and 7 arrive while 5 is being written, the next round writes only the state of 7.
        const std::uint64_t noting = queue->noted;
        // File work happens unlocked, so whoever presses a key does not wait for the disk in the
        // listener.
        lock.unlock();
        std::string error;
        if (held.empty()) {
            std::error_code ec;
            std::filesystem::remove(file, ec);
            if (ec) error = ec.message();
        } else if (auto written = core::files::write_private_file_atomic(file, record_text(held)); !written) {
            error = written.error();
        }
        // Only the first failure is logged; a lasting one would otherwise add a line at each
        // change.
        if (!error.empty() && !reported)
            core::Logger::log(core::LogCategory::Error, fmt::format("The record of held input cannot be kept: {}", error));
        reported = reported || !error.empty();
        lock.lock();
        // Advances after a failed write as well, or flush would wait for a number that might never
        // come.
        queue->written = noting;
        queue->changed.notify_all();
    }
}

}  // namespace

std::unique_ptr<HeldInputRecord> HeldInputRecord::start(platform::Platform& platform, std::filesystem::path file) {
    // Must precede the listener below, whose first change would have the old record overwritten or
    // removed.
    if (auto left = release_left_over_input(platform, file); !left) {
        core::Logger::log(core::LogCategory::Error,
                          fmt::format("Input left held by an earlier run could not be released: {}", left.error()));
    } else if (!left->keys.empty() || !left->buttons.empty()) {
        core::Logger::log(core::LogCategory::System,
                          fmt::format("Released input left held by an earlier run: {}", describe(*left)));
    }
    std::unique_ptr<HeldInputRecord> record(new HeldInputRecord());
    record->thread_ = std::thread([queue = record->queue_, file = std::move(file)] { keep_record(queue, file); });
    platform.held_input->add_listener([queue = record->queue_](const platform::HeldInput& held) {
        std::lock_guard lock(queue->mutex);
        // The listener can be called after the record is gone; its share keeps the queue alive,
        // and this turns the call into nothing.
        if (queue->stopping) return;
        // Replaces a state not yet written, which loses nothing since each one is the complete set
        // held.
        queue->pending = held;
        ++queue->noted;
        queue->changed.notify_all();
    });
    return record;
}

HeldInputRecord::~HeldInputRecord() {
    {
        // The flag is set under the mutex so the thread cannot miss it between its test and its
        // sleep. The lock ends before the join, because the thread needs it to wake.
        std::lock_guard lock(queue_->mutex);
        queue_->stopping = true;
        queue_->changed.notify_all();
    }
    if (thread_.joinable()) thread_.join();
}

void HeldInputRecord::flush() {
    std::unique_lock lock(queue_->mutex);
    // Fixed at the call, so later changes do not prolong the wait.
    const std::uint64_t wanted = queue_->noted;
    queue_->changed.wait(lock, [&] { return queue_->written >= wanted || queue_->stopping; });
}

}  // namespace velto::engine
