/*
 * Runs the helper as a child process and talks to it over two pipes, one command line out and one
 * answer line back. The constructor returns only after the helper's "ready", so callers can type
 * at once. Each query must read its own answer, or the next call would take the stale line for its
 * own. A helper that is late or has ended shows up as a std::runtime_error from line().
 */
#pragma once
// Drives the entry helper (entry_helper.c) from a test or the benchmark: starts it on the
// current $DISPLAY, waits for its focus, asks it for the entry's text.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>

namespace velto::test {

// `count` characters, ASCII, accented, a euro sign and an emoji, in a fixed order.
inline std::string mixed_characters(int count) {
    const char* pieces[] = {"a", "b", "c", "d", "e", "f", "g", "h", " ", "é", "€", "😀", "x", "y", "z", "1"};
    std::string text;
    // 7 and 16 share no factor, so all 16 pieces appear before one repeats: a, h, z, f and so on.
    // `count` is characters, not bytes: 16 of them take 22 bytes in UTF-8.
    for (int i = 0; i < count; ++i) text += pieces[(i * 7) % 16];
    return text;
}

class EntryHelper {
public:
    explicit EntryHelper(const std::string& program) {
        int to_child[2], from_child[2];
        // Close-on-exec leaves the helper only the copies dup2 puts at 0 and 1. If it kept the
        // write end of its own input, closing ours would never give it an end of file.
        if (::pipe2(to_child, O_CLOEXEC) != 0 || ::pipe2(from_child, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
        pid_ = ::fork();
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            ::dup2(to_child[0], 0);
            ::dup2(from_child[1], 1);
            ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(to_child[0]);
        ::close(from_child[1]);
        in_ = to_child[1];
        out_ = from_child[0];
        if (pid_ < 0) throw std::runtime_error("fork failed");
        if (line(std::chrono::seconds(20)) != "ready") throw std::runtime_error("the entry helper did not take the focus");
    }
    ~EntryHelper() {
        send("quit");
        ::close(in_);
        ::close(out_);
        // It ends on "quit" or when its input closes; a stuck one is ended after a while.
        for (int i = 0; i < 100; ++i) {
            // WNOHANG returns at once while the helper still runs; 100 rounds of 20 ms give it
            // about two seconds.
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return;
            pollfd none{-1, 0, 0};
            ::poll(&none, 0, 20);
        }
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    // A copy would close the same descriptors and wait for the same child twice.
    EntryHelper(const EntryHelper&) = delete;
    EntryHelper& operator=(const EntryHelper&) = delete;

    std::string text() {
        send("text");
        std::string answer = line(std::chrono::seconds(5));
        auto colon = answer.find(':');
        if (colon == std::string::npos) throw std::runtime_error("the entry helper answered " + answer);
        // Cuts at the first colon only, so colons in the entry survive: "3:a:b" gives "a:b".
        return answer.substr(colon + 1);
    }
    // The text must be a single line, since a newline ends the command, and the helper trims
    // trailing white space. An empty text empties the entry.
    void set(const std::string& text) {
        send("set " + text);
        // Reads the "ok" away so the next query does not get it as its answer.
        line(std::chrono::seconds(5));
    }
    int activated() {
        send("activated");
        return std::stoi(line(std::chrono::seconds(5)));
    }
    // Asks until the entry holds `wanted` or the limit passes; answers the last text seen.
    std::string wait_for(const std::string& wanted, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        // Asks once before looking at the clock, so even a zero limit returns a real text.
        std::string seen = text();
        while (seen != wanted && std::chrono::steady_clock::now() < deadline) {
            pollfd none{-1, 0, 0};
            ::poll(&none, 0, 10);
            seen = text();
        }
        return seen;
    }

private:
    void send(const std::string& command) {
        std::string data = command + "\n";
        [[maybe_unused]] auto n = ::write(in_, data.data(), data.size());
    }
    std::string line(std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            // One read may bring part of a line or several, so what follows the newline stays in
            // buffer_ for the next call.
            if (auto end = buffer_.find('\n'); end != std::string::npos) {
                std::string out = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                return out;
            }
            // Worked out anew each round, so an answer arriving in pieces shares one limit.
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd p{out_, POLLIN, 0};
            // The time left is tested first because poll takes a negative timeout as no limit.
            if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) {
                throw std::runtime_error("the entry helper did not answer in time");
            }
            char chunk[4096];
            auto n = ::read(out_, chunk, sizeof chunk);
            // When the helper ends, poll wakes up and read returns 0.
            if (n <= 0) throw std::runtime_error("the entry helper ended");
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }

    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    std::string buffer_;
};

}  // namespace velto::test
