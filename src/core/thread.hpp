#pragma once
// Threads whose stack size and name are ours to choose. std::thread cannot set a stack
// size, and macro runs, the sync lane and the context builder need large ones, so every
// long-lived thread of the program starts here, through pthread attributes.

#include <pthread.h>
#include <cstddef>
#include <expected>
#include <functional>
#include <string>

namespace velto::core {

struct ThreadOptions {
    std::size_t stack_size = 0;  // bytes; 0 keeps the system default
    std::string name;            // shown by the system and in panic reports; cut to 15 bytes
};

// Starts a joinable thread running `body` inside the panic boundary. The error names the
// thread and the system's reason ("unable to create thread velto-run with a 16 MiB stack: …").
std::expected<pthread_t, std::string> spawn_thread(const ThreadOptions& options, std::function<void()> body);

// An owned thread: joined when it goes out of scope, unless detached first.
class Thread {
public:
    static std::expected<Thread, std::string> start(const ThreadOptions& options, std::function<void()> body);

    Thread() = default;
    Thread(Thread&& other) noexcept;
    Thread& operator=(Thread&& other) noexcept;
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;
    ~Thread();

    bool joinable() const { return joinable_; }
    void join();
    void detach();

private:
    explicit Thread(pthread_t handle) : handle_(handle), joinable_(true) {}
    pthread_t handle_{};
    bool joinable_ = false;
};

}  // namespace velto::core
