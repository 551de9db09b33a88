#pragma once
// A macro may hold a key or a button down across its actions; when the run ends (done,
// failed, stopped, or left by an exception) nothing it held may stay down on the desktop.
// Each run lets go only of what it pressed itself: another run that holds a key keeps it.

#include "platform/held_input.hpp"

namespace velto::platform {
struct Platform;
}

namespace velto::engine {

// Lets go of what the calling thread's holder (platform/held_input.hpp) still holds on the
// platform's pointer and keyboard. Null platform: nothing.
void release_held_input(platform::Platform* platform);

// A run's holder of keys and buttons, open for the run's scope: its presses count as the
// run's, and when the scope ends, however it ends, the run lets go of them. A run inside
// another on the same thread (a nested call) shares its caller's holder and leaves the
// letting go to it.
class HeldInputRelease {
public:
    explicit HeldInputRelease(platform::Platform* platform) : platform_(platform) {}
    ~HeldInputRelease() {
        if (holder_.outermost()) release_held_input(platform_);
    }
    HeldInputRelease(const HeldInputRelease&) = delete;
    HeldInputRelease& operator=(const HeldInputRelease&) = delete;

private:
    platform::Platform* platform_;
    platform::InputHolderScope holder_;
};

}  // namespace velto::engine

#include <condition_variable>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace velto::engine {

// The record, in the data folder, of what runs hold down, so that a start after the program
// was killed lets go of what the killed one left pressed on the desktop. It is rewritten
// (atomically) on a thread of its own shortly after each change, and removed while nothing
// is held: JSON {"keys": [keysym, …], "buttons": ["left", …]}.
class HeldInputRecord {
public:
    // Lets go of what the record left by an earlier process names and the system still
    // reports down (nothing else), removes that record, then keeps the record of `platform`'s
    // holds in `file` until the object goes. Failures are logged; the program goes on.
    static std::unique_ptr<HeldInputRecord> start(platform::Platform& platform, std::filesystem::path file);
    ~HeldInputRecord();
    HeldInputRecord(const HeldInputRecord&) = delete;
    HeldInputRecord& operator=(const HeldInputRecord&) = delete;

    // Until what is held at the call is on disk (for tests).
    void flush();

    // Shared with the ledger's listener, which may outlive the record.
    struct Queue {
        std::mutex mutex;
        std::condition_variable changed;
        std::optional<platform::HeldInput> pending;  // written next
        std::uint64_t noted = 0, written = 0;
        bool stopping = false;
    };

private:
    HeldInputRecord() = default;

    std::shared_ptr<Queue> queue_ = std::make_shared<Queue>();
    std::thread thread_;
};

struct LeftOverInput {
    std::vector<platform::KeySym> keys;
    std::vector<platform::MouseButton> buttons;
};

// What a record file left behind asks to let go of and the system reports down, let go of;
// the record is removed. No file: nothing. An unreadable record is removed and answers its
// error.
std::expected<LeftOverInput, std::string> release_left_over_input(platform::Platform& platform,
                                                                  const std::filesystem::path& file);

}  // namespace velto::engine
