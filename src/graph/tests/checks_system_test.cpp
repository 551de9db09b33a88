// The power-supply and internet checks: the battery's two modes over the fake platform, and
// the internet check against servers on the loopback interface that the test runs itself.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "command_context.hpp"
#include "graph/checks.hpp"
#include "graph/checks_internal.hpp"
#include "graph/run.hpp"
#include "storage/settings.hpp"
#include "temp_dir.hpp"

namespace velto::graph {
namespace {

using nlohmann::json;
using platform::PowerSupplyStatus;

// Sets what a check is going to read, a fake power supply or the address setting in the test's own
// database, then runs the check and compares its answer text. For the internet check the setting
// points at a small HTTP server inside the test process, whose thread notes the requests so that
// the tests can count them. The setting has to be stored before the check runs. The last test runs
// a whole graph instead of a single check, so the database has to reach the check through the run.
const std::string kNotHeld = "System Error: Failed to initialize input system: ";
const std::string kBatteryHeld = "Battery comparison succeeded";
const std::string kBatteryNotHeld = kNotHeld + "La comparaison de batterie a échoué";

class SystemChecksTest : public ::testing::Test {
protected:
    std::string answer(const std::string& type, json params) {
        GraphNode node{"n", type, std::move(params), true, std::nullopt};
        // The environment carries the database beside the platform, because the internet check
        // looks up its address there.
        auto r = run_check(node, runtime, CheckEnv{&ctx.platform.platform, &ctx.database});
        return r ? r->message : r.error().to_string();
    }

    // Declared before the context that is built on its path, so the directory is also destroyed
    // after it.
    test::TempDir dir;
    test::TestContext ctx{dir.path()};
    MacroGraph empty;
    GraphRuntime runtime{empty, {}};
};

TEST_F(SystemChecksTest, BatteryComparesThePowerSourceOrTheCharge) {
    struct Case {
        PowerSupplyStatus status;
        json params;
        bool held;
    };
    // The first value is the power source, the second the charge: `mains` has no charge,
    // `on_battery` has 40, and `unknown` leaves both at their defaults.
    const PowerSupplyStatus mains{true, std::nullopt}, on_battery{false, 40}, unknown{};
    // With neither operator nor value this asks whether the charge equals 50, so a charge of 40
    // fails and one of 50 holds.
    const json percentage = {{"mode", "percentage"}};
    const Case cases[] = {
        // AC-line mode, the default: on mains is expected.
        {mains, json::object(), true},
        {mains, {{"onAcPower", false}}, false},
        {mains, {{"onAcPower", "false"}}, true},  // not a boolean: the default
        {on_battery, json::object(), false},
        {on_battery, {{"onAcPower", false}}, true},
        {on_battery, {{"mode", "acLine"}, {"onAcPower", false}}, true},
        // A source that cannot be told is not the mains.
        {unknown, json::object(), false},
        {unknown, {{"onAcPower", false}}, true},
        // Percentage mode: the charge as text, 50 without a value.
        {on_battery, {{"mode", "percentage"}, {"operator", "lessThan"}, {"value", 50}}, true},
        {on_battery, percentage, false},
        {PowerSupplyStatus{false, 50}, percentage, true},
        {on_battery, {{"mode", "percentage"}, {"value", 40.0}}, false},  // 40.0 is no integer: 50
        {on_battery, {{"mode", "percentage"}, {"operator", "contains"}, {"value", 4}}, true},
        // No battery: 255, which is not below 20.
        {mains, {{"mode", "percentage"}, {"operator", "lessThan"}, {"value", 20}}, false},
        {mains, {{"mode", "percentage"}, {"value", 255}}, true},
    };
    for (const Case& c : cases) {
        ctx.platform.battery().set(c.status);
        EXPECT_EQ(answer("compare_battery", c.params), c.held ? kBatteryHeld : kBatteryNotHeld) << c.params.dump();
    }
    // Through the grouped kind the page's sub-mode chooses; without it the AC line is tested.
    ctx.platform.battery().set(on_battery);
    // In the grouped kind "mode" already selects the battery, so the choice between charge and AC
    // line moves to "batteryMode".
    EXPECT_EQ(answer("compare_system",
                     {{"mode", "battery"}, {"batteryMode", "percentage"}, {"operator", "equals"}, {"value", 40}}),
              kBatteryHeld);
    // Without batteryMode the value 40 plays no part, although the charge is 40: the AC line is
    // tested, mains is expected by default, and the supply is on battery.
    EXPECT_EQ(answer("compare_system", {{"mode", "battery"}, {"value", 40}}), kBatteryNotHeld);
    EXPECT_EQ(answer("compare_system", {{"mode", "battery"}, {"onAcPower", false}}), kBatteryHeld);
}

TEST_F(SystemChecksTest, AnUnreadablePowerSupplyIsTheCheckError) {
    // Has no kNotHeld in front: a supply that cannot be read is a different error from a
    // comparison that fails. The fake's own reason, "no answer", does not appear in it.
    const std::string error = "System Error: Failed to execute system command 'UPower': Failed to read system power status";
    ctx.platform.battery().fail_with("no answer");
    EXPECT_EQ(answer("compare_battery", json::object()), error);
    EXPECT_EQ(answer("compare_battery", {{"mode", "percentage"}}), error);
    // A platform with no battery service gives the same error as one whose reading fails.
    ctx.platform.platform.battery.reset();
    EXPECT_EQ(answer("compare_system", {{"mode", "battery"}}), error);
}

// An HTTP server on 127.0.0.1 that answers every request with `response` and keeps each
// request's first line; with `answer` false it accepts nothing and says nothing.
class LoopbackHttp {
public:
    explicit LoopbackHttp(std::string response, bool answer = true) : response_(std::move(response)) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The port was left at zero, so the system picks a free one and runs cannot collide over a
        // fixed number. getsockname below reads back which it was.
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 8) != 0)
            throw std::runtime_error("the loopback server cannot listen");
        socklen_t n = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n);
        port_ = ntohs(a.sin_port);
        // Started last, once the socket and port are set. Without the thread the socket still
        // listens, so the system completes a client's connection but no reply ever comes.
        if (answer) thread_ = std::thread([this] { serve(); });
    }
    ~LoopbackHttp() {
        // The order matters: the flag ends the loop, the join waits for it, and only then is the
        // socket closed that the loop polls.
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        ::close(fd_);
    }

    std::string address(const std::string& path = "/") const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    std::vector<std::string> requests() const {
        // The server thread may be appending at this moment, so the list is copied under the lock.
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    void serve() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            // Waits at most 50 ms, so that an idle server soon looks at stop_ again.
            if (::poll(&p, 1, 50) <= 0) continue;
            const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) continue;
            std::string request;
            char buffer[1024];
            // Reads up to the blank line that ends the headers, which may arrive in several
            // pieces. Each wait is limited to 2 seconds, so a client that falls silent cannot
            // block the thread for good.
            while (request.find("\r\n\r\n") == std::string::npos) {
                pollfd q{c, POLLIN, 0};
                if (::poll(&q, 1, 2000) <= 0) break;
                const ssize_t got = ::read(c, buffer, sizeof buffer);
                if (got <= 0) break;
                request.append(buffer, static_cast<std::size_t>(got));
            }
            {
                // Noted before the response is written, so once a check has its answer the request
                // is already in the list and the tests can count without waiting.
                std::lock_guard lock(mutex_);
                requests_.push_back(request.substr(0, request.find("\r\n")));
            }
            (void)!::write(c, response_.data(), response_.size());
            ::close(c);
        }
    }

    std::string response_;
    int fd_ = -1;
    int port_ = 0;
    // Atomic because the destructor sets it while the server thread reads it.
    std::atomic<bool> stop_{false};
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
};

constexpr const char* kServerError =
    "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 5\r\nConnection: close\r\n\r\nerror";
const std::string kOnline = "Internet connection comparison succeeded";
const std::string kOffline = kNotHeld + "Aucune connexion internet détectée";

TEST_F(SystemChecksTest, InternetHoldsForAnyAnswerOfTheConfiguredAddress) {
    LoopbackHttp server(kServerError);
    // The address is stored without a path, yet the request recorded below asks for "/".
    ASSERT_TRUE(storage::settings::set_setting(ctx.database, kInternetCheckAddressSetting, server.address("")));
    // A "value" of false does not turn the check round: being online still holds.
    EXPECT_EQ(answer("compare_internet_connected", {{"value", false}}), kOnline);
    EXPECT_EQ(answer("compare_system", {{"mode", "internet"}}), kOnline);
    // One GET at the root for each check.
    EXPECT_EQ(server.requests(), (std::vector<std::string>{"GET / HTTP/1.1", "GET / HTTP/1.1"}));

    // A redirect is an answer too, and is not followed.
    LoopbackHttp moved("HTTP/1.1 301 Moved Permanently\r\nLocation: http://127.0.0.1:1/\r\nContent-Length: 0\r\n\r\n");
    ASSERT_TRUE(storage::settings::set_setting(ctx.database, kInternetCheckAddressSetting, moved.address()));
    // The Location names port 1, where the test runs no server; the check holds on the redirect
    // alone.
    EXPECT_EQ(answer("compare_internet_connected", json::object()), kOnline);
    EXPECT_EQ(moved.requests().size(), 1u);
}

TEST_F(SystemChecksTest, InternetDoesNotHoldWithoutAnAnswer) {
    // A port nothing listens on.
    std::string closed;
    {
        // The port was free a moment ago and its socket closes at the end of this block, so the
        // address stays valid in form but has no listener.
        LoopbackHttp gone(kServerError, false);
        closed = gone.address();
    }
    // A server that takes the connection and never answers: the request's time limit ends it.
    LoopbackHttp silent(kServerError, false);
    // The last two fail without any server: one names a local file instead of a web address, the
    // other lacks its closing bracket. All four must read as offline, not as an error of another
    // kind.
    for (const std::string& address :
         {closed, silent.address(), std::string("file:///etc/hostname"), std::string("http://[::1")}) {
        ASSERT_TRUE(storage::settings::set_setting(ctx.database, kInternetCheckAddressSetting, address));
        EXPECT_EQ(answer("compare_internet_connected", json::object()), kOffline) << address;
    }
}

TEST_F(SystemChecksTest, TheInternetAddressIsTheSettingElseTheDefault) {
    const std::string fallback(kDefaultInternetCheckAddress);
    // Without a database, or with one that has no such setting, the default address is used.
    EXPECT_EQ(checks::internet_check_address(nullptr), fallback);
    EXPECT_EQ(checks::internet_check_address(&ctx.database), fallback);
    ASSERT_TRUE(storage::settings::set_setting(ctx.database, kInternetCheckAddressSetting, " \t"));
    EXPECT_EQ(checks::internet_check_address(&ctx.database), fallback);
    // The spaces around the address are trimmed, while the blank text stored before it counted as
    // no setting at all.
    ASSERT_TRUE(storage::settings::set_setting(ctx.database, kInternetCheckAddressSetting, " http://127.0.0.1:9/ "));
    EXPECT_EQ(checks::internet_check_address(&ctx.database), "http://127.0.0.1:9/");
}

// The graph run hands its database to the checks, so a run reads the address setting.
TEST_F(SystemChecksTest, AGraphRunTakesTheBranchOfTheConfiguredInternetCheck) {
    LoopbackHttp server(kServerError);
    ASSERT_TRUE(storage::settings::set_setting(ctx.database, kInternetCheckAddressSetting, server.address()));
    // From start the run comes to the if node i, whose "check" edge leads to c; c's "next" edge
    // returns to i at "check-end", and i then leaves by "true" or "false". The two stop nodes
    // differ only in id, so the recorded steps tell which branch was taken.
    auto graph = deserialize_graph(R"({"nodes":[
      {"id":"start","type":"start"},{"id":"i","type":"if"},
      {"id":"c","type":"compare_system","parameters":{"mode":"internet"}},
      {"id":"online","type":"stop"},{"id":"offline","type":"stop"}],
     "edges":[
      {"id":"e1","source":"start","sourceHandle":"next","target":"i"},
      {"id":"e2","source":"i","sourceHandle":"check","target":"c"},
      {"id":"e3","source":"c","sourceHandle":"next","target":"i","targetHandle":"check-end"},
      {"id":"e4","source":"i","sourceHandle":"true","target":"online"},
      {"id":"e5","source":"i","sourceHandle":"false","target":"offline"}]})");
    ASSERT_TRUE(graph.has_value()) << graph.error();
    engine::RunContext context{ctx.catalogue};
    context.platform = &ctx.platform.platform;
    auto r = execute_macro_graph(GraphRunEnv{context, &ctx.database, std::nullopt}, *graph);
    ASSERT_TRUE(r.has_value()) << r.error().to_string();
    std::vector<std::string> nodes;
    for (const auto& s : r->steps) nodes.push_back(s.node_id);
    // c is recorded ahead of i because the check chain runs before the if is decided. i is
    // recorded twice, and "offline" does not appear.
    EXPECT_EQ(nodes, (std::vector<std::string>{"start", "c", "i", "i", "online"}));
    // The check ran once, even though i appears twice among the steps.
    EXPECT_EQ(server.requests().size(), 1u);
}

}  // namespace
}  // namespace velto::graph
