/*
 * Makes later starts of the program pass their command line and working folder to the one already
 * running. A file lock decides which process is Primary; the socket beside it only carries
 * messages, so its name may be replaced by whoever holds the lock. acquire_with loops between
 * trying the lock and sending its encoded frame, until one succeeds, an error ends it or the
 * deadline passes. The Primary's socket already queues connections when acquire_with returns, but
 * nothing is read or acknowledged until listen starts the thread that runs serve. State owns it
 * all, and its destructor stops that thread before removing the socket.
 */
#include "app/services/single_instance.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>
#include <utility>

#include <fmt/core.h>

#include "core/fd.hpp"
#include "core/files.hpp"
#include "core/panic.hpp"
#include "core/thread.hpp"

namespace velto::app::services {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr char kMagic[4] = {'V', 'S', 'I', '1'};
// The whole answer to a hand-off: serve sends this one byte and try_send counts nothing else as
// delivery, so both sides must agree on it.
constexpr char kAck = '\x06';
// One budget for all the rounds of acquire_with, not for each attempt. The error text there spells
// out "5 s", so change the two together.
constexpr auto kHandOffDeadline = std::chrono::seconds(5);
// How long the listener gives one sender to finish its message. Senders are served side by
// side, so one that connects and stalls holds only its own connection, and only this long.
constexpr auto kReceiveTimeout = std::chrono::seconds(2);
// At most this many senders at once (each may buffer up to a whole message); a new one past
// the limit takes the place of the oldest, so idle connections can never keep a real
// hand-off out.
constexpr std::size_t kMaxConnections = 32;

std::string errno_text(int err) { return std::strerror(err); }

// Lowest byte first, whatever the machine's own order: 258 becomes the bytes 02 01 00 00. get_u32
// is the inverse.
void put_u32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

// Reads a little-endian u32 at pos; false when the bytes are not there yet.
bool get_u32(const std::string& in, std::size_t& pos, std::uint32_t& v) {
    // pos moves only when all four bytes are there, so a false answer leaves it where it was.
    if (in.size() < pos + 4) return false;
    v = 0;
    // The inner cast to unsigned char matters: a byte of 0x80 or more in a signed char would be
    // sign-extended and set all the higher bits of v.
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[pos + i])) << (8 * i);
    pos += 4;
    return true;
}

// Whoever else could write to the folder could take the socket's name and receive our
// command lines.
std::expected<void, std::string> prepare_folder(const fs::path& dir) {
    if (auto ok = core::files::require_private_dir(dir); !ok)
        return std::unexpected("Cannot use the instance folder: " + ok.error());
    return {};
}

// sun_path is a fixed array and must also hold the closing NUL, hence >= in the check and size() +
// 1 in the copy. With Linux's 108 bytes, the longest path taken is 107.
std::expected<sockaddr_un, std::string> socket_address(const fs::path& path) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string& p = path.native();
    if (p.size() >= sizeof(addr.sun_path)) return std::unexpected(fmt::format("The instance socket path {} is too long", p));
    std::memcpy(addr.sun_path, p.c_str(), p.size() + 1);
    return addr;
}

// The user id comes from the kernel's record of the connection, not from anything the peer writes.
// Both ends check it: serve on accepting, try_send before sending.
std::expected<uid_t, std::string> peer_uid(int fd) {
    ucred cred{};
    socklen_t len = sizeof(cred);
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return std::unexpected("Cannot read the peer's credentials: " + errno_text(errno));
    return cred.uid;
}

// Never negative, because poll takes a negative timeout as "wait for ever"; a deadline already
// past gives 0, which only looks and returns.
int ms_until(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

// Writes everything or fails; MSG_NOSIGNAL keeps a vanished peer from raising SIGPIPE.
bool send_all(int fd, const std::string& data, Clock::time_point deadline) {
    std::size_t done = 0;
    while (done < data.size()) {
        // MSG_DONTWAIT leaves all waiting to the poll below, which is bounded by the deadline. A
        // short send is normal; done marks where the next one goes on.
        ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd, POLLOUT, 0};
            int r = ::poll(&p, 1, ms_until(deadline));
            // Time running out and an interrupted poll both end the attempt. try_send reports that
            // as NoListener, and acquire_with decides whether time is left for another.
            if (r <= 0) return false;
            continue;
        }
        return false;
    }
    return true;
}

// The kernel ends each argument with a NUL, so empty arguments survive: "velto\0\0a\0" gives
// "velto", "" and "a". The program's own name is the first entry. An unreadable file gives an
// empty list.
std::vector<std::string> own_arguments() {
    std::vector<std::string> args;
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t start = 0;
    while (start < all.size()) {
        std::size_t end = all.find('\0', start);
        if (end == std::string::npos) end = all.size();
        args.emplace_back(all.substr(start, end - start));
        start = end + 1;
    }
    return args;
}

// Uses the overload that does not throw: when the working folder has been deleted, for example,
// the text is empty and the start goes on.
std::string own_cwd() {
    std::error_code ec;
    auto p = fs::current_path(ec);
    return ec ? std::string() : p.string();
}

}  // namespace

// ---- the frame --------------------------------------------------------------------------

namespace instance_frame {

// Layout: magic, argument count, each argument as length and bytes, then the folder as length and
// bytes. For {"a"} and "/" that is 4 + 4 + (4 + 1) + (4 + 1) = 18 bytes. Lengths rather than
// separators let a text hold any byte. decode must change along with this.
std::string encode(const std::vector<std::string>& args, const std::string& cwd) {
    std::string out(kMagic, sizeof(kMagic));
    put_u32(out, static_cast<std::uint32_t>(args.size()));
    for (const auto& a : args) {
        put_u32(out, static_cast<std::uint32_t>(a.size()));
        out += a;
    }
    put_u32(out, static_cast<std::uint32_t>(cwd.size()));
    out += cwd;
    return out;
}

// Parses from the first byte on every call, so the caller keeps appending to one buffer and calls
// again. An error means the bytes can never become a message; need_more means they still may. Use
// the message only when need_more is false, since some early returns leave arguments already
// collected in it.
std::expected<DecodeResult, std::string> decode(const std::string& bytes) {
    DecodeResult result;
    // Compares only as much of the magic as has arrived, so a wrong first byte is refused at once,
    // while an empty buffer passes and asks for more.
    std::size_t head = std::min(bytes.size(), sizeof(kMagic));
    if (std::memcmp(bytes.data(), kMagic, head) != 0) return std::unexpected(std::string("bad magic"));
    if (bytes.size() > max_bytes) return std::unexpected(std::string("message too large"));
    if (bytes.size() < sizeof(kMagic)) {
        result.need_more = true;
        return result;
    }
    std::size_t pos = sizeof(kMagic);
    std::uint32_t count = 0;
    if (!get_u32(bytes, pos, count)) {
        result.need_more = true;
        return result;
    }
    // Checked before the loop, so a huge count is refused straight away instead of being waited
    // for.
    if (count > max_args) return std::unexpected(std::string("too many arguments"));
    // Three answers: true with the text in out, false when bytes are still to come, or an error.
    // After false, pos may already be past the length, so the caller must give up this parse.
    auto read_text = [&](std::string& out) -> std::expected<bool, std::string> {
        std::uint32_t len = 0;
        if (!get_u32(bytes, pos, len)) return false;
        // Limiting len first keeps a sender from announcing a text that could never fit in a
        // message, and keeps pos + len small.
        if (len > max_bytes) return std::unexpected(std::string("text too long"));
        if (bytes.size() < pos + len) return false;
        out.assign(bytes, pos, len);
        pos += len;
        return true;
    };
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string arg;
        auto r = read_text(arg);
        if (!r) return std::unexpected(r.error());
        if (!*r) {
            result.need_more = true;
            return result;
        }
        result.message.args.push_back(std::move(arg));
    }
    auto r = read_text(result.message.cwd);
    if (!r) return std::unexpected(r.error());
    if (!*r) {
        result.need_more = true;
        result.message = {};
        return result;
    }
    // A connection carries exactly one message, so bytes left over mean a malformed frame, not the
    // start of a second one.
    if (pos != bytes.size()) return std::unexpected(std::string("trailing bytes after the message"));
    return result;
}

}  // namespace instance_frame

// ---- the instance ---------------------------------------------------------------------

struct SingleInstance::State {
    // Starts as HandedOver and becomes Primary only after start_listening succeeds, so a State
    // dropped during a failed setup or hand-off never removes another process's socket.
    Role role = Role::HandedOver;
    fs::path dir;
    fs::path socket_path;
    // The lock lasts as long as this descriptor stays open, so it must live as long as the
    // instance does.
    core::Fd lock;
    core::Fd listener;
    core::Fd wake;  // eventfd that ends the listener thread
    core::Thread thread;
    // Set by the first listen, making later calls do nothing; cleared again if the thread could
    // not be started.
    std::atomic<bool> listening{false};

    // The thread works on this State through a plain pointer, so it must be joined before any
    // member goes. The unlink comes while the lock is still held, as members are destroyed after
    // this body: no successor can have bound the name yet.
    ~State() {
        if (thread.joinable()) {
            std::uint64_t one = 1;
            // Nothing reads the eventfd, so it stays readable once written. A thread busy in a
            // handler still finds it at its next poll.
            [[maybe_unused]] auto n = ::write(wake.get(), &one, sizeof(one));
            thread.join();
        }
        // Only the lock holder may remove the socket: it is certainly ours.
        if (role == Role::Primary && listener) ::unlink(socket_path.c_str());
    }

    struct Connection {
        core::Fd fd;
        // Fixed when the connection is accepted; bytes trickling in do not extend it.
        Clock::time_point deadline;
        std::string bytes;
        instance_frame::Message message;  // once the bytes are complete
    };

    // Each round reads from the waiting senders, then accepts new ones, then runs the handler for
    // the complete messages. The order matters: fds describes the connections as they stood before
    // the poll, so the list may grow only after it has been walked.
    void serve(const Handler& handler) {
        const uid_t me = ::getuid();
        std::deque<Connection> connections;  // in the order they were accepted
        std::vector<pollfd> fds;
        for (;;) {
            // Slot 0 is the listener, slot 1 the wake descriptor, and connection i has slot i + 2;
            // the reading loop below relies on this.
            fds.assign({{listener.get(), POLLIN, 0}, {wake.get(), POLLIN, 0}});
            for (const auto& c : connections) fds.push_back({c.fd.get(), POLLIN, 0});
            // The front connection has the earliest deadline, because each gets the same allowance
            // and is appended on arrival. With none open, -1 sleeps until a connection or the
            // wake-up comes.
            int timeout = connections.empty() ? -1 : ms_until(connections.front().deadline);
            int r = ::poll(fds.data(), fds.size(), timeout);
            if (r < 0) {
                if (errno == EINTR) continue;
                return;
            }
            // Messages acknowledged in an earlier round have had their handler run by now.
            // Unfinished connections are dropped without an answer, which their senders treat as a
            // reason to try again.
            if (fds[1].revents) return;

            std::vector<instance_frame::Message> arrived;
            const auto now = Clock::now();
            std::deque<Connection> open;
            for (std::size_t i = 0; i < connections.size(); ++i) {
                Connection& c = connections[i];
                if (fds[i + 2].revents) {
                    auto outcome = take_bytes(c);
                    if (outcome == Outcome::Complete) {
                        // Acknowledge before running the handler, so a slow handler never keeps
                        // the sender waiting; the sender only needs to know the message arrived whole.
                        char ack = kAck;
                        [[maybe_unused]] auto sent = ::send(c.fd.get(), &ack, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
                        arrived.push_back(std::move(c.message));
                        continue;
                    }
                    if (outcome == Outcome::Refused) continue;  // closed without an answer
                }
                // Looked at after reading, so a message whose last bytes came just at the deadline
                // still counts.
                if (c.deadline <= now) continue;
                open.push_back(std::move(c));
            }
            connections = std::move(open);

            if (fds[0].revents & POLLIN) {
                // A bounded number per round, so a flood of connections cannot starve the others.
                for (std::size_t n = 0; n < kMaxConnections; ++n) {
                    core::Fd conn(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
                    // The listener does not block, so an empty queue ends the loop here.
                    // Connections beyond this round's share keep it readable and are met by the
                    // next poll.
                    if (!conn) break;
                    auto uid = peer_uid(conn.get());
                    if (!uid || *uid != me) continue;
                    if (connections.size() >= kMaxConnections) connections.pop_front();
                    connections.push_back({std::move(conn), Clock::now() + kReceiveTimeout, {}, {}});
                }
            }

            // One failed hand-off is reported and must not end the listener.
            for (auto& m : arrived) core::diagnostics::run_guarded([&] { handler(std::move(m.args), std::move(m.cwd)); });
        }
    }

    // Pending keeps the connection for a later round; the other two close it, Complete after an
    // acknowledgement and Refused without one.
    enum class Outcome { Pending, Complete, Refused };

    // Reads what the sender has written so far; the sender shuts its side once the message is out.
    static Outcome take_bytes(Connection& c) {
        char chunk[1 << 16];
        for (;;) {
            ssize_t n = ::recv(c.fd.get(), chunk, sizeof(chunk), 0);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Outcome::Pending;
            if (n < 0) return Outcome::Refused;
            if (n > 0) c.bytes.append(chunk, static_cast<std::size_t>(n));
            // Decoding after each chunk, not at the end, stops an oversized sender early: the
            // buffer can pass max_bytes by at most one chunk. At end of stream it runs once more
            // on unchanged bytes, and an incomplete message is then refused.
            auto decoded = instance_frame::decode(c.bytes);
            if (!decoded) return Outcome::Refused;
            if (!decoded->need_more) {
                c.message = std::move(decoded->message);
                return Outcome::Complete;
            }
            if (n == 0) return Outcome::Refused;  // closed before the message was complete
        }
    }
};

namespace {

enum class LockResult { Taken, Busy };

// Called once per round; the descriptor is opened the first time and kept for the next tries. The
// kernel drops a flock when its holder ends, even by a crash, so a lock file left on disk blocks
// nobody and is not removed.
std::expected<LockResult, std::string> try_lock(SingleInstance::State& s) {
    fs::path lock_path = s.dir / "instance.lock";
    if (!s.lock) {
        core::Fd fd(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (!fd) return std::unexpected(fmt::format("Cannot open {}: {}", lock_path.string(), errno_text(errno)));
        s.lock = std::move(fd);
    }
    if (::flock(s.lock.get(), LOCK_EX | LOCK_NB) == 0) return LockResult::Taken;
    // An interrupted call counts as Busy, which merely costs one more round.
    if (errno == EWOULDBLOCK || errno == EINTR) return LockResult::Busy;
    return std::unexpected(fmt::format("Cannot lock {}: {}", lock_path.string(), errno_text(errno)));
}

// Call only with the lock held: it deletes whatever has the socket's name, which would otherwise
// cut off a running instance.
std::expected<void, std::string> start_listening(SingleInstance::State& s) {
    auto addr = socket_address(s.socket_path);
    if (!addr) return std::unexpected(addr.error());
    // Holding the lock, whatever has the socket's name is left from a process that ended.
    if (::unlink(s.socket_path.c_str()) != 0 && errno != ENOENT)
        return std::unexpected(
            fmt::format("Cannot remove the stale socket {}: {}", s.socket_path.string(), errno_text(errno)));
    core::Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd) return std::unexpected("Cannot create the instance socket: " + errno_text(errno));
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&*addr), sizeof(*addr)) != 0)
        return std::unexpected(fmt::format("Cannot bind {}: {}", s.socket_path.string(), errno_text(errno)));
    // From here connects succeed and wait in the queue, even before the serving thread exists.
    // Such a sender gets its acknowledgement only if listen is called before its deadline.
    if (::listen(fd.get(), 16) != 0)
        return std::unexpected(fmt::format("Cannot listen on {}: {}", s.socket_path.string(), errno_text(errno)));
    core::Fd wake(::eventfd(0, EFD_CLOEXEC));
    if (!wake) return std::unexpected("Cannot create an event descriptor: " + errno_text(errno));
    // Stored only once every step has worked, so the State never holds a listener without its wake
    // descriptor.
    s.listener = std::move(fd);
    s.wake = std::move(wake);
    return {};
}

// NoListener means "try again", covering every passing obstacle; failures that another round
// should not repeat come back as errors instead.
enum class SendResult { Delivered, NoListener };

std::expected<SendResult, std::string> try_send(const SingleInstance::State& s, const std::string& frame,
                                                Clock::time_point deadline) {
    auto addr = socket_address(s.socket_path);
    if (!addr) return std::unexpected(addr.error());
    // Non-blocking: a connect to a listener whose queue is full fails at once with EAGAIN and
    // is tried again, instead of blocking past the deadline.
    core::Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd) return std::unexpected("Cannot create a socket: " + errno_text(errno));
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&*addr), sizeof(*addr)) != 0) {
        // ENOENT: the lock holder has not bound its socket yet, or has just removed it.
        // ECONNREFUSED: the name is there but nobody listens behind it. All of these can clear up
        // within the deadline.
        if (errno == ENOENT || errno == ECONNREFUSED || errno == EAGAIN || errno == EINTR) return SendResult::NoListener;
        return std::unexpected(fmt::format("Cannot connect to {}: {}", s.socket_path.string(), errno_text(errno)));
    }
    auto uid = peer_uid(fd.get());
    if (!uid) return std::unexpected(uid.error());
    // Checked before the first byte goes out, so the command line is not sent to another user's
    // process.
    if (*uid != ::getuid())
        return std::unexpected(fmt::format("The instance socket {} belongs to another user", s.socket_path.string()));
    // Trying again cannot deliver twice: the frame went out incomplete, and the receiver refuses
    // one that ends early.
    if (!send_all(fd.get(), frame, deadline)) return SendResult::NoListener;
    ::shutdown(fd.get(), SHUT_WR);
    // Wait for the acknowledgement: without it the message may not have been taken.
    for (;;) {
        pollfd p{fd.get(), POLLIN, 0};
        int r = ::poll(&p, 1, ms_until(deadline));
        if (r < 0 && errno == EINTR) continue;
        // An error, not NoListener: the whole frame is out and the instance may yet act on it, so
        // sending it again could run the same command line twice.
        if (r <= 0) return std::unexpected(std::string("The running instance did not acknowledge the hand-off in time"));
        char c = 0;
        ssize_t n = ::recv(fd.get(), &c, 1, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n == 1 && c == kAck) return SendResult::Delivered;
        // Closed without an answer: the listener refused the message or is going away.
        return SendResult::NoListener;
    }
}

}  // namespace

// An empty variable counts as unset. A relative one is refused because it would depend on the
// working folder: two starts from different places would lock different files and both become
// Primary.
std::expected<fs::path, std::string> SingleInstance::default_directory() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime) {
        fs::path base(runtime);
        if (!base.is_absolute()) return std::unexpected(fmt::format("XDG_RUNTIME_DIR is not an absolute path: {}", runtime));
        return base / "com.velto.app";
    }
    auto tmp = core::files::user_temp_dir();
    if (!tmp) return std::unexpected("Cannot use the instance folder: " + tmp.error());
    return *tmp;
}

std::expected<SingleInstance, SingleInstance::Failure> SingleInstance::acquire(const fs::path& runtime_dir_override) {
    return acquire_with(own_arguments(), own_cwd(), runtime_dir_override);
}

std::expected<SingleInstance, SingleInstance::Failure> SingleInstance::acquire_with(std::vector<std::string> args,
                                                                                    std::string cwd,
                                                                                    const fs::path& runtime_dir_override) {
    // The flag in Failure separates the two cases: false when this process could not set itself
    // up, true when another holds the lock but the hand-off did not succeed.
    auto setup_failed = [](std::string message) { return std::unexpected(Failure{false, std::move(message)}); };
    auto hand_off_failed = [](std::string message) { return std::unexpected(Failure{true, std::move(message)}); };
    auto state = std::make_unique<State>();
    if (runtime_dir_override.empty()) {
        auto dir = default_directory();
        if (!dir) return setup_failed(dir.error());
        state->dir = *dir;
    } else {
        state->dir = runtime_dir_override;
    }
    if (auto ok = prepare_folder(state->dir); !ok) return setup_failed(ok.error());
    state->socket_path = state->dir / "instance.sock";
    // The address itself is not used here; testing it now reports an overlong path before any lock
    // is taken.
    if (auto addr = socket_address(state->socket_path); !addr) return setup_failed(addr.error());

    // Built before the lock is tried, so the size limits apply to every start, also one that turns
    // out to be Primary. They are the limits decode enforces at the other end.
    const std::string frame = instance_frame::encode(args, cwd);
    if (frame.size() > instance_frame::max_bytes || args.size() > instance_frame::max_args)
        return setup_failed("The argument list is too large to hand over");

    const auto deadline = Clock::now() + kHandOffDeadline;
    for (;;) {
        auto locked = try_lock(*state);
        if (!locked) return setup_failed(locked.error());
        if (*locked == LockResult::Taken) {
            if (auto ok = start_listening(*state); !ok) return setup_failed(ok.error());
            state->role = Role::Primary;
            return SingleInstance(std::move(state));
        }
        // Another process holds the lock; it may still be starting, or be ending, in which
        // case the lock comes free and the next round takes it.
        auto sent = try_send(*state, frame, deadline);
        if (!sent) return hand_off_failed(sent.error());
        if (*sent == SendResult::Delivered) {
            state->role = Role::HandedOver;
            state->lock.reset();
            return SingleInstance(std::move(state));
        }
        // Tested only after a full round, so the lock and the socket are both tried at least once.
        // The lock is tried anew each round because its holder may end meanwhile, and this process
        // then takes over.
        if (Clock::now() >= deadline)
            return hand_off_failed(fmt::format("Another Velto holds {} but did not take the hand-off within 5 s",
                                               (state->dir / "instance.lock").string()));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// The State stays at one heap address when the SingleInstance is moved, so the pointer the
// listener thread holds remains valid.
SingleInstance::SingleInstance(std::unique_ptr<State> state) : state_(std::move(state)) {}
SingleInstance::SingleInstance(SingleInstance&&) noexcept = default;
SingleInstance& SingleInstance::operator=(SingleInstance&&) noexcept = default;
// Defaulted here rather than in the class because destroying the State needs its full definition,
// which stands in this file.
SingleInstance::~SingleInstance() = default;

// A moved-from object has no State and answers HandedOver, so it never claims to be Primary.
SingleInstance::Role SingleInstance::role() const { return state_ ? state_->role : Role::HandedOver; }

const fs::path& SingleInstance::directory() const {
    static const fs::path none;
    return state_ ? state_->dir : none;
}

// The handler runs on the listener thread, one message at a time, so it must pass work on to
// whichever thread needs it. The call succeeds without doing anything for a process that handed
// over, for an empty handler, and when already listening; a second handler is dropped.
std::expected<void, std::string> SingleInstance::listen(Handler handler) {
    if (!state_ || state_->role != Role::Primary || !handler) return {};
    if (state_->listening.exchange(true)) return {};
    State* s = state_.get();
    auto thread = core::Thread::start({.name = "velto-instance"}, [s, h = std::move(handler)] { s->serve(h); });
    if (!thread) {
        s->listening = false;
        return std::unexpected("Cannot listen for later starts: " + thread.error());
    }
    s->thread = std::move(*thread);
    return {};
}

}  // namespace velto::app::services
