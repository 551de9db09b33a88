/*
 * Starts POSIX threads with a chosen stack size and name, and wraps the handle in an owner that
 * joins it. Thread::start goes through spawn_thread, which passes the name and body to thread_main
 * in a heap block. The joinable_ flag then decides whether a handle still has to be joined or
 * detached.
 */
#include "core/thread.hpp"

#include <fmt/format.h>

#include <cstring>
#include <memory>
#include <utility>

#include "core/panic.hpp"

namespace velto::core {

namespace {

struct Start {
    std::string name;
    std::function<void()> body;
};

// Takes ownership of the block first, so it is freed when the body ends. The guard keeps
// exceptions from leaving the thread function.
void* thread_main(void* data) {
    std::unique_ptr<Start> start(static_cast<Start*>(data));
    if (!start->name.empty()) pthread_setname_np(pthread_self(), start->name.c_str());
    diagnostics::run_guarded(start->body);
    return nullptr;
}

// Uses the full name, not the 15 bytes the system gets. A size of 16777216 reads "16 MiB", while
// 1000 reads "1000 byte".
std::string describe(const ThreadOptions& options) {
    std::string what = options.name.empty() ? std::string("thread") : "thread " + options.name;
    if (options.stack_size == 0) return what;
    if (options.stack_size % (1024 * 1024) == 0)
        return fmt::format("{} with a {} MiB stack", what, options.stack_size >> 20);
    return fmt::format("{} with a {} byte stack", what, options.stack_size);
}

}  // namespace

std::expected<pthread_t, std::string> spawn_thread(const ThreadOptions& options, std::function<void()> body) {
    pthread_attr_t attr;
    if (int rc = pthread_attr_init(&attr); rc != 0)
        return std::unexpected(fmt::format("unable to create {}: {}", describe(options), std::strerror(rc)));
    // A refused size skips creation and shares the error path below.
    int rc = options.stack_size != 0 ? pthread_attr_setstacksize(&attr, options.stack_size) : 0;
    // The system keeps names to 15 bytes and refuses longer ones.
    auto start = std::make_unique<Start>(Start{options.name.substr(0, 15), std::move(body)});
    pthread_t handle{};
    // Once this succeeds the new thread may already have freed the block, so start must not be
    // dereferenced afterwards.
    if (rc == 0) rc = pthread_create(&handle, &attr, thread_main, start.get());
    pthread_attr_destroy(&attr);
    if (rc != 0) return std::unexpected(fmt::format("unable to create {}: {}", describe(options), std::strerror(rc)));
    start.release();  // the thread owns it now
    return handle;
}

std::expected<Thread, std::string> Thread::start(const ThreadOptions& options, std::function<void()> body) {
    auto handle = spawn_thread(options, std::move(body));
    if (!handle) return std::unexpected(std::move(handle.error()));
    return Thread(*handle);
}

Thread::Thread(Thread&& other) noexcept : handle_(other.handle_), joinable_(std::exchange(other.joinable_, false)) {}

Thread& Thread::operator=(Thread&& other) noexcept {
    if (this != &other) {
        // Waits for the thread held so far, whose handle would otherwise be lost.
        join();
        handle_ = other.handle_;
        joinable_ = std::exchange(other.joinable_, false);
    }
    return *this;
}

Thread::~Thread() { join(); }

void Thread::join() {
    if (!joinable_) return;
    // Cleared so that a later join(), detach() or destructor does nothing; a handle may be joined
    // only once.
    joinable_ = false;
    pthread_join(handle_, nullptr);
}

// Afterwards the destructor no longer waits, so the body must not rely on objects that may end
// before it.
void Thread::detach() {
    if (!joinable_) return;
    joinable_ = false;
    pthread_detach(handle_);
}

}  // namespace velto::core
