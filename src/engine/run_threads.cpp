/*
 * Starts threads with the enlarged run stack and runs a body on them, either waiting for it or
 * letting it go. Failing to start is answered as a value in both cases.
 */
#include "engine/run_threads.hpp"

#include <memory>

#include "core/panic.hpp"
#include "core/thread.hpp"

namespace velto::engine {
namespace {

core::ThreadOptions run_thread_options() {
    core::ThreadOptions options;
    options.stack_size = kRunThreadStackBytes;
    return options;
}

}  // namespace

std::expected<void, RunThreadFailure> RunThreads::run_and_join(std::function<void()> body) {
    bool panicked = false;
    // Capturing by reference is sound because the join comes before the return, and the join also
    // makes panicked readable without a lock. The catch is needed here, since an exception cannot
    // pass from one thread to another.
    auto thread = core::Thread::start(run_thread_options(), [&body, &panicked] {
        try {
            body();
        } catch (...) {
            panicked = true;
            try {
                core::diagnostics::report_panic(std::current_exception());
            } catch (...) {
            }
        }
    });
    if (!thread) return std::unexpected(RunThreadFailure{RunThreadFailure::Kind::NotStarted, std::move(thread.error())});
    thread->join();
    if (panicked) return std::unexpected(RunThreadFailure{RunThreadFailure::Kind::Panicked, {}});
    return {};
}

std::expected<void, std::string> RunThreads::start_detached(std::function<void()> body) {
    auto thread = core::Thread::start(run_thread_options(), std::move(body));
    if (!thread) return std::unexpected(std::move(thread.error()));
    thread->detach();
    return {};
}

RunThreads& system_run_threads() {
    static RunThreads threads;
    return threads;
}

}  // namespace velto::engine
