#pragma once
// One running Velto per user. The first process holds an flock on instance.lock for its
// whole life and listens on instance.sock beside it; a later process fails the lock, hands
// its argument list and working directory to the first over that socket and then ends.
//
// The folder is $XDG_RUNTIME_DIR/com.velto.app, or velto-<uid>/ under the temporary folder
// when XDG_RUNTIME_DIR is unset. It must be a real directory owned by us with mode 0700
// (created so when missing); anything else is refused, because another user who could
// write there could take the socket's name and receive our command lines.
//
// Needs no GTK: it runs before the toolkit is initialised.

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velto::app::services {

class SingleInstance {
public:
    enum class Role {
        Primary,     // we hold the lock: call listen() and run
        HandedOver,  // the running process has our arguments: the caller exits 0
    };
    using Handler = std::function<void(std::vector<std::string> args, std::string cwd)>;

    struct Failure {
        // Another process holds the lock, so it is running (or starting, or hung), but it did
        // not take the hand-off: this process must not go on as a second instance. Otherwise
        // the check itself could not be made (the folder cannot be made or is unsafe, the
        // socket cannot be set up) and nothing is known of another instance.
        bool held_elsewhere = false;
        std::string message;
    };

    // Takes the lock or hands this process's argument list (/proc/self/cmdline, program
    // path first) and working directory over to the process that holds it, waiting up to
    // 5 s for it. The override replaces the whole folder (tests).
    static std::expected<SingleInstance, Failure> acquire(const std::filesystem::path& runtime_dir_override = {});

    // The same with an explicit argument list and working directory.
    static std::expected<SingleInstance, Failure> acquire_with(std::vector<std::string> args, std::string cwd,
                                                               const std::filesystem::path& runtime_dir_override = {});

    // The folder acquire() uses without an override.
    static std::expected<std::filesystem::path, std::string> default_directory();

    SingleInstance(SingleInstance&&) noexcept;
    SingleInstance& operator=(SingleInstance&&) noexcept;
    ~SingleInstance();  // stops the listener, removes the socket and releases the lock

    Role role() const;
    bool is_primary() const { return role() == Role::Primary; }
    const std::filesystem::path& directory() const;

    // Primary only (ignored otherwise), once: starts the listener thread. The handler runs on
    // that thread, once for each later process of the same user whose message is well formed;
    // connections that arrived since acquire() are served too. Senders are served side by
    // side, each given 2 s to send its message; past 32 open connections a new one replaces
    // the oldest, so idle connections never keep a hand-off out. Fails only when the thread
    // cannot start; listen() may then be tried again.
    std::expected<void, std::string> listen(Handler handler);

    struct State;

private:
    explicit SingleInstance(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

// The hand-off message, kept apart so it can be tested on its own: the magic "VSI1", then
// the argument count and each argument, then the working directory; every number is a
// 4-byte little-endian length or count.
namespace instance_frame {
inline constexpr std::size_t max_args = 4096;
inline constexpr std::size_t max_bytes = 1 << 20;

std::string encode(const std::vector<std::string>& args, const std::string& cwd);

struct Message {
    std::vector<std::string> args;
    std::string cwd;
};
// Need more bytes: an empty result with need_more set. Malformed: an error text.
struct DecodeResult {
    bool need_more = false;
    Message message;
};
std::expected<DecodeResult, std::string> decode(const std::string& bytes);
}  // namespace instance_frame

}  // namespace velto::app::services
