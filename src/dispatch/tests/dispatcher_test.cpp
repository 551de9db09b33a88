/*
 * Checks how a Dispatcher routes requests by lane and how replies come back, also when a body
 * throws or its result cannot be written as JSON. The usual path is to register small bodies in
 * the CommandSet, build the Dispatcher over it, send requests and wait until Replies has gathered
 * the answers. Bodies share state with the test through captured locals declared before the
 * Dispatcher, so it is destroyed first. Tests about lanes use bodies that wait for one another
 * under a deadline: a wrong lane shows as an error reply, not as a hang.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <latch>
#include <map>
#include <mutex>
#include <thread>

#include "command_context.hpp"
#include "core/error.hpp"
#include "dispatch/dispatcher.hpp"

namespace velto::dispatch {
namespace {

using namespace std::chrono_literals;

// Collects replies by request number and lets the test wait for them with a deadline.
class Replies {
public:
    // The callback keeps a pointer to this object, so Replies has to outlive the requests it is
    // handed to.
    std::function<void(Reply)> handler(int id) {
        return [this, id](Reply r) {
            std::lock_guard l(m_);
            // Counts each call, while the map below keeps just the last reply for an id. A second
            // answer to one request therefore shows in calls() as 2 and nowhere else.
            calls_[id]++;
            replies_.insert_or_assign(id, std::move(r));
            cv_.notify_all();
        };
    }
    // Waits for n distinct ids, not n calls: two answers to the same id count once. Returns false
    // if ten seconds pass first.
    bool wait_for(std::size_t n) {
        std::unique_lock l(m_);
        return cv_.wait_for(l, 10s, [&] { return replies_.size() >= n; });
    }
    // Throws std::out_of_range when the id has no reply yet, so call it after wait_for has
    // succeeded.
    Reply get(int id) {
        std::lock_guard l(m_);
        return replies_.at(id);
    }
    std::map<int, int> calls() {
        std::lock_guard l(m_);
        return calls_;
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    std::map<int, Reply> replies_;
    std::map<int, int> calls_;
};

// Registers a body through the family that owns the row, as that family would.
void add(CommandSet& commands, std::string_view name, Body body) {
    // The name must be one the command table lists, since the lookup's result is dereferenced at
    // once.
    commands.registry(find_command_spec(name)->family).add(name, std::move(body));
}

// The members outlive a Dispatcher made as a local in a test body, which needs the commands, the
// context and the reply handlers until it has stopped.
class DispatcherTest : public ::testing::Test {
protected:
    CommandSet commands;
    velto::test::TestContext fixture;
    Replies replies;
};

TEST_F(DispatcherTest, UnknownNameIsNotHandled) {
    Dispatcher d(commands, fixture.context);
    bool called = false;
    // Differs from a real name only in the case of one letter; the next one only in a trailing
    // space.
    EXPECT_FALSE(d.dispatch("Read_logs", nlohmann::json::object(), [&](Reply) { called = true; }));
    EXPECT_FALSE(d.dispatch("read_logs ", nlohmann::json::object(), [&](Reply) { called = true; }));
    // No body was registered for this row, yet it is handled and answered. Waiting for this later
    // request gives a wrongly queued earlier one the chance to set `called` before it is checked.
    EXPECT_TRUE(d.dispatch("read_logs", nlohmann::json::object(), replies.handler(0)));
    ASSERT_TRUE(replies.wait_for(1));
    EXPECT_FALSE(called);
}

TEST_F(DispatcherTest, WindowCommandsRunInlineOnTheCallingThread) {
    // Needs no lock: the body, the reply handler and the checks are all expected to run on this
    // thread.
    std::thread::id ran_on;
    add(commands, "show_main_window", [&](const Args&, CommandContext&) -> Reply {
        ran_on = std::this_thread::get_id();
        return nullptr;
    });
    Dispatcher d(commands, fixture.context);
    bool replied = false;
    EXPECT_TRUE(d.dispatch("show_main_window", {}, [&](Reply r) { replied = r.has_value(); }));
    EXPECT_TRUE(replied);  // before dispatch returned
    EXPECT_EQ(ran_on, std::this_thread::get_id());
}

TEST_F(DispatcherTest, SyncLaneRunsOneAtATimeInArrivalOrder) {
    std::mutex m;
    std::vector<int> order;
    std::set<std::thread::id> threads;
    std::atomic<int> running{0};
    std::atomic<int> max_running{0};
    add(commands, "read_logs", [&](const Args& args, CommandContext&) -> Reply {
        // Raised on entry and lowered before the return, so a body that overlaps another one reads
        // 2 here instead of 1.
        int now = ++running;
        max_running = std::max(max_running.load(), now);
        // Offers the processor to another thread in the middle of the body, which makes an overlap
        // more likely to show if the lane allowed one.
        std::this_thread::yield();
        {
            std::lock_guard l(m);
            order.push_back(args.json().at("i").get<int>());
            threads.insert(std::this_thread::get_id());
        }
        --running;
        return nullptr;
    });
    Dispatcher d(commands, fixture.context);
    constexpr int n = 200;
    // The loop number is both the argument and the reply id, so body i must push i as entry number
    // i of `order`.
    for (int i = 0; i < n; ++i) ASSERT_TRUE(d.dispatch("read_logs", {{"i", i}}, replies.handler(i)));
    ASSERT_TRUE(replies.wait_for(n));
    std::lock_guard l(m);
    ASSERT_EQ(order.size(), static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) EXPECT_EQ(order[i], i);
    EXPECT_EQ(max_running.load(), 1);
    // One thread ran all 200 bodies, and the next check shows that it was not the thread that sent
    // them.
    EXPECT_EQ(threads.size(), 1u);
    EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
}

TEST_F(DispatcherTest, QuickCommandsAnswerWhileTheSyncLaneIsBusy) {
    // The sync lane is held by a body that only ends when the stop has been answered, as a
    // macro file run ends only when it is stopped.
    std::mutex m;
    std::condition_variable cv;
    bool stop_answered = false;
    std::vector<std::string> order;
    add(commands, "execute_macro_file", [&](const Args&, CommandContext&) -> Reply {
        // Waiting releases m, which the quick bodies and the stop's reply handler also need.
        // Holding it through the wait would block the very step that ends the wait.
        std::unique_lock l(m);
        // The time limit turns a stop stuck behind this body into the error reply below, where an
        // unlimited wait would hang the test.
        cv.wait_for(l, 10s, [&] { return stop_answered; });
        return stop_answered ? Reply(nullptr) : Reply(std::unexpected(nlohmann::ordered_json("sync lane never released")));
    });
    // The name is captured by value because the returned lambda lives on after this call ends; m
    // and order belong to the test and may be captured by reference.
    auto quick = [&](std::string name) {
        return [&, name](const Args&, CommandContext&) -> Reply {
            std::lock_guard l(m);
            order.push_back(name);
            return nullptr;
        };
    };
    for (auto name : {"stop_macro_execution", "list_active_executions", "take_pending_macro_launch"})
        add(commands, name, quick(name));
    Dispatcher d(commands, fixture.context);
    // Sent first, so that the sync lane is taken before the three quick requests arrive.
    ASSERT_TRUE(d.dispatch("execute_macro_file", {{"filePath", "/x"}}, replies.handler(0)));
    ASSERT_TRUE(d.dispatch("list_active_executions", {}, replies.handler(1)));
    ASSERT_TRUE(d.dispatch("take_pending_macro_launch", {}, replies.handler(2)));
    ASSERT_TRUE(d.dispatch("stop_macro_execution", {{"executionId", "e"}}, [&](Reply r) {
        // Stores reply 3 before the long body is released. The Replies lock is given back before m
        // is taken, so the two are not held together.
        replies.handler(3)(std::move(r));
        std::lock_guard l(m);
        stop_answered = true;
        cv.notify_all();
    }));
    // The fourth answer is the held body's own, which succeeds only after the stop has been
    // answered.
    ASSERT_TRUE(replies.wait_for(4));
    EXPECT_TRUE(replies.get(0).has_value()) << replies.get(0).error().dump();
    std::lock_guard l(m);
    // The quick commands also have to run in the order they were sent, list, take, stop, although
    // they overtake the sync lane.
    EXPECT_EQ(order,
              (std::vector<std::string>{"list_active_executions", "take_pending_macro_launch", "stop_macro_execution"}));
}

// A slow text recognition holds up no other synchronous command: a capture sent after it
// answers while it still runs.
TEST_F(DispatcherTest, ARecognitionRunsApartFromTheSyncLane) {
    std::mutex m;
    std::condition_variable cv;
    bool capture_answered = false;
    add(commands, "extract_text_from_image", [&](const Args&, CommandContext&) -> Reply {
        std::unique_lock l(m);
        // If both commands shared a lane, the capture would queue behind this wait, ten seconds
        // would run out and reply 0 would be the "sync lane held" error.
        cv.wait_for(l, 10s, [&] { return capture_answered; });
        return capture_answered ? Reply(nullptr) : Reply(std::unexpected(nlohmann::ordered_json("sync lane held")));
    });
    add(commands, "capture_screen_area", [](const Args&, CommandContext&) -> Reply { return nullptr; });
    Dispatcher d(commands, fixture.context);
    ASSERT_TRUE(d.dispatch("extract_text_from_image", {{"parameters", nlohmann::json::object()}}, replies.handler(0)));
    // The handler releases the recognition only once the capture's answer has arrived, so reply 0
    // can succeed only if the capture overtook it.
    ASSERT_TRUE(d.dispatch("capture_screen_area", {{"x", 0}, {"y", 0}, {"width", 10}, {"height", 10}}, [&](Reply r) {
        replies.handler(1)(std::move(r));
        std::lock_guard l(m);
        capture_answered = true;
        cv.notify_all();
    }));
    ASSERT_TRUE(replies.wait_for(2));
    EXPECT_TRUE(replies.get(0).has_value()) << replies.get(0).error().dump();
}

TEST_F(DispatcherTest, AsyncBodiesRunConcurrentlyEvenBeyondThePoolSize) {
    // Eight bodies that each wait for all eight to be running at once: this only finishes
    // when the pool runs them side by side and grows past its first threads.
    constexpr int n = 8;
    std::mutex m;
    std::condition_variable cv;
    int arrived = 0;
    add(commands, "get_setting", [&](const Args&, CommandContext&) -> Reply {
        // The wait gives m back, which lets the next body come in and raise the count. The eighth
        // arrival makes the condition true for all of them.
        std::unique_lock l(m);
        ++arrived;
        cv.notify_all();
        bool all = cv.wait_for(l, 10s, [&] { return arrived >= n; });
        return nlohmann::ordered_json(all);
    });
    // Four bodies occupy the four first threads and wait, so the other four can arrive only on
    // extra threads.
    Dispatcher d(commands, fixture.context, Dispatcher::Options{.pool_threads = 4, .pool_extra_threads = 16});
    // The required `key` is not sent. That is accepted here because a raw Body gets the arguments
    // unread; the check belongs to typed bodies and to rows without a body.
    for (int i = 0; i < n; ++i) ASSERT_TRUE(d.dispatch("get_setting", {}, replies.handler(i)));
    ASSERT_TRUE(replies.wait_for(n));
    for (int i = 0; i < n; ++i) {
        Reply r = replies.get(i);
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(*r, true) << i;
    }
}

TEST_F(DispatcherTest, EveryRequestIsAnsweredExactlyOnceAndFaultsAnswerPanic) {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    add(commands, "read_logs", [](const Args& a, CommandContext&) -> Reply {
        // The same command succeeds or throws depending on its arguments, so one registered body
        // serves both requests.
        if (a.json().contains("throw")) throw core::Panic("lane body failed");
        return nlohmann::ordered_json("logs");
    });
    add(commands, "get_setting", [](const Args& a, CommandContext&) -> Reply {
        if (a.json().contains("throw")) throw std::runtime_error("pool body failed");
        // An int is not a std::exception and has no message to pass on, which is why reply 4 reads
        // "unknown panic".
        if (a.json().contains("int")) throw 5;
        return std::unexpected(nlohmann::ordered_json(core::CommandError(core::ErrorCategory::Timeout, "slow").to_json()));
    });
    add(commands, "show_macro_overlay",
        [](const Args&, CommandContext&) -> Reply { throw std::logic_error("window body failed"); });
    add(commands, "get_database_path", [](const Args&, CommandContext&) -> Reply {
        return nlohmann::ordered_json("bad \xff text");  // cannot be written as JSON text
    });
    {
        // The inner scope ends the dispatcher before the counts are read. The faults are spread
        // over the sync lane, the pool and the calling thread, since each has to catch them.
        Dispatcher d(commands, fixture.context);
        d.dispatch("read_logs", {}, replies.handler(0));
        d.dispatch("read_logs", {{"throw", true}}, replies.handler(1));
        d.dispatch("get_setting", {}, replies.handler(2));
        d.dispatch("get_setting", {{"throw", true}}, replies.handler(3));
        d.dispatch("get_setting", {{"int", true}}, replies.handler(4));
        d.dispatch("show_macro_overlay", {}, replies.handler(5));
        d.dispatch("get_database_path", {}, replies.handler(6));
        ASSERT_TRUE(replies.wait_for(7));
    }  // the dispatcher has stopped: no late second reply can come
    ::testing::internal::GetCapturedStdout();
    ::testing::internal::GetCapturedStderr();

    for (auto [id, count] : replies.calls()) EXPECT_EQ(count, 1) << id;
    // Seven distinct ids with one call each mean that no request was dropped or answered twice.
    EXPECT_EQ(replies.calls().size(), 7u);

    EXPECT_EQ(replies.get(0).value(), "logs");
    const auto lane_panic = replies.get(1).error();
    EXPECT_EQ(lane_panic["category"], "panic");
    // Only the start of the text and the file name are compared, because the rest of the position
    // changes whenever lines move in this file.
    EXPECT_EQ(lane_panic["message"].get<std::string>().rfind("lane body failed (", 0), 0u) << lane_panic.dump();
    EXPECT_NE(lane_panic["message"].get<std::string>().find("dispatcher_test.cpp:"), std::string::npos);
    // An error the body returns itself passes through unchanged and is not turned into a panic.
    EXPECT_EQ(replies.get(2).error().dump(), R"({"category":"timeout","message":"slow"})");
    EXPECT_EQ(replies.get(3).error().dump(), R"({"category":"panic","message":"pool body failed"})");
    EXPECT_EQ(replies.get(4).error().dump(), R"({"category":"panic","message":"unknown panic"})");
    // A text-error command still answers the panic object.
    EXPECT_EQ(replies.get(5).error().dump(), R"({"category":"panic","message":"window body failed"})");
    // The body answered a success, but the byte 0xff is never valid in UTF-8, so the reply becomes
    // a text error instead.
    const auto json_error = replies.get(6).error();
    ASSERT_TRUE(json_error.is_string());
    EXPECT_EQ(json_error.get<std::string>().rfind("JSON error: ", 0), 0u);
}

TEST_F(DispatcherTest, RepliesCarryNulButNotInvalidBytes) {
    using namespace std::string_literals;
    using nlohmann::ordered_json;
    // `writable` says whether the value can be written as JSON text: if so it must come back
    // unchanged, otherwise the reply must be an error.
    struct Case {
        const char* what;
        ordered_json value;
        bool writable;
    };
    // The s suffix keeps the bytes after a NUL, where a plain literal would end at it: "a\0b"s has
    // three characters. A NUL is valid UTF-8, while 0xff is not, and neither is c0 80, a two-byte
    // spelling of NUL that UTF-8 forbids.
    const Case cases[] = {
        {"NUL in a text", ordered_json("a\0b"s), true},
        {"NUL in a member name", ordered_json{{"k\0"s, ordered_json::array({"\0"s})}}, true},
        {"NUL in a nested error", ordered_json{{"category", "unknown"}, {"message", "x\0y"s}}, true},
        {"invalid byte after NUL", ordered_json::array({"\0\xff"s}), false},
        {"invalid member name", ordered_json{{"\xc0\x80", 1}}, false},
    };
    for (const auto& c : cases) {
        // A row takes a body only once, so each case needs a set of its own.
        CommandSet one;
        add(one, "get_setting", [&c](const Args&, CommandContext&) -> Reply { return c.value; });
        // Calls the body step directly, without a lane or another thread, so the reply is at hand
        // on return.
        Reply r = Dispatcher::run_body(*one.find("get_setting"), {}, fixture.context);
        if (c.writable) {
            ASSERT_TRUE(r) << c.what << ": " << r.error().dump();
            EXPECT_EQ(*r, c.value) << c.what;
            // The reply's JSON text escapes it.
            EXPECT_EQ(r->dump().find('\0'), std::string::npos) << c.what;
        } else {
            ASSERT_FALSE(r) << c.what;
            EXPECT_EQ(r.error().get<std::string>().rfind("JSON error: ", 0), 0u) << c.what;
        }
    }
}

TEST_F(DispatcherTest, ArgumentsTravelWithTheRequest) {
    Dispatcher d(commands, fixture.context);
    // No bodies are registered in this test; the rows themselves check the arguments. The first
    // request lacks `key`, the second sends the text "1" where a number is due, and each error
    // must reach its own request's handler.
    d.dispatch("get_setting", nlohmann::json::object(), replies.handler(0));
    d.dispatch("left_click", {{"x", "1"}, {"y", 2}}, replies.handler(1));
    ASSERT_TRUE(replies.wait_for(2));
    EXPECT_EQ(replies.get(0).error(),
              "invalid args `key` for command `get_setting`: command get_setting missing required key key");
    EXPECT_EQ(replies.get(1).error(), "invalid args `x` for command `left_click`: invalid type: string \"1\", expected i32");
}

}  // namespace
}  // namespace velto::dispatch
