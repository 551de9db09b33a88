#pragma once
// Runs program commands where they belong and answers each request exactly once.
//  - window commands (Lane::Ui) run inline on the calling UI thread;
//  - the quick commands run one at a time, in arrival order, on a lane of their own, so a
//    stop never waits behind a macro the sync lane is running;
//  - the synchronous commands set apart (Lane::Apart) run on the command pool, so a slow
//    one never holds up the sync lane;
//  - other synchronous commands run one at a time, in arrival order, on the sync lane;
//  - asynchronous commands run on the command pool (at least 4 threads, growing for
//    blocking work up to a bound).
// Every body runs inside the panic boundary: a fault is reported and answered
// {"category": "panic", "message": …} whatever the command's error type.

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string_view>

#include "core/thread_pool.hpp"
#include "dispatch/registry.hpp"

namespace velto::dispatch {

class Dispatcher {
public:
    struct Options {
        std::size_t pool_threads = 0;          // with the extra threads, the bound; 0: the core count, at least 4
        std::size_t pool_extra_threads = 252;  // growth allowed for blocking bodies
    };

    Dispatcher(const CommandSet& commands, CommandContext context);
    Dispatcher(const CommandSet& commands, CommandContext context, Options options);
    // Finishes every queued request (each still gets its reply), then stops the threads.
    ~Dispatcher();
    Dispatcher(const Dispatcher&) = delete;
    Dispatcher& operator=(const Dispatcher&) = delete;

    // False exactly when the name is not a registered command (the caller answers
    // "Command {name} not found"). Otherwise reply is called once, from whichever thread
    // finished the body: before returning for window commands, later for the others.
    bool dispatch(std::string_view name, nlohmann::json args, std::function<void(Reply)> reply);
    // The same, for a caller that writes replies out itself: a command with a streamed body
    // (Registry::add_streamed) may answer through `streamed` instead, exactly once either way.
    using StreamedRespond = std::function<void(std::shared_ptr<const StreamedReply>)>;
    bool dispatch(std::string_view name, nlohmann::json args, std::function<void(Reply)> reply, StreamedRespond streamed);

    // Runs one body in the panic boundary and checks that its reply can be written out.
    static Reply run_body(const Entry& entry, const nlohmann::json& args, CommandContext& context);
    // Runs the streamed body the same way: nothing when it did not stream (or its records
    // could not be written out), and the ordinary body is then to run.
    static std::shared_ptr<const StreamedReply> run_streamed(const Entry& entry, const nlohmann::json& args,
                                                             CommandContext& context);

private:
    const CommandSet& commands_;
    CommandContext context_;
    std::unique_ptr<core::ThreadPool> sync_lane_;
    std::unique_ptr<core::ThreadPool> quick_lane_;
    std::unique_ptr<core::ThreadPool> pool_;
};

// {"category": "panic", "message": message}
nlohmann::ordered_json panic_reply(std::string_view message);

}  // namespace velto::dispatch
