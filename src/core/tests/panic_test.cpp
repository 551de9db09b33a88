/*
 * Checks how a caught or escaped exception becomes a message, a report on standard error, a log
 * line on standard output and, with an app registered, a backend-error event. The reporter tests
 * hand an exception pointer straight to report() and compare its returned message with the
 * captured streams. The guard test throws through run_guarded and guard, while the last test lets
 * an exception end a child process.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/panic.hpp"
#include "fake_app.hpp"
#include "temp_dir.hpp"

namespace velto::core::diagnostics {
namespace {

// Sends standard output and standard error into one file while alive, so the order of
// lines across both streams can be checked.
class CaptureBoth {
public:
    explicit CaptureBoth(const std::filesystem::path& file) : path_(file) {
        // Text buffered earlier must leave through the old descriptors, or it would land in the
        // capture file.
        std::fflush(stdout);
        std::fflush(stderr);
        saved_out_ = ::dup(1);
        saved_err_ = ::dup(2);
        // Both streams are duplicated from this one descriptor, so they share a file offset and
        // each write follows the last. Opening the file twice would let the streams overwrite each
        // other.
        int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        ::close(fd);
    }
    // Ends the capture: the flushes come before the old descriptors return, since text still
    // buffered would otherwise miss the file.
    std::string finish() {
        std::fflush(stdout);
        std::fflush(stderr);
        ::dup2(saved_out_, 1);
        ::dup2(saved_err_, 2);
        ::close(saved_out_);
        ::close(saved_err_);
        std::ifstream in(path_);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

private:
    std::filesystem::path path_;
    int saved_out_ = -1;
    int saved_err_ = -1;
};

TEST(PanicMessageTest, PayloadKinds) {
    // The expected location is the line of the Panic below, so these two statements must stay
    // adjacent.
    const int line = __LINE__ + 1;
    auto p = std::make_exception_ptr(Panic("index out of range"));
    const std::string m = panic_message(p);
    // rfind with position 0 matches only at the start, so this is a prefix test.
    EXPECT_EQ(m.rfind("index out of range (", 0), 0u) << m;
    EXPECT_NE(m.find("panic_test.cpp:" + std::to_string(line) + ")"), std::string::npos) << m;
    EXPECT_EQ(panic_message(std::make_exception_ptr(std::runtime_error("bad state"))), "bad state");
    // An int carries no what() text, so the fixed fallback is expected, as for a null pointer.
    EXPECT_EQ(panic_message(std::make_exception_ptr(42)), "unknown panic");
    EXPECT_EQ(panic_message(nullptr), "unknown panic");
}

TEST(PanicReporterTest, StandardErrorReportComesBeforeTheLogLineAndNoEventWithoutApp) {
    test::TempDir tmp;
    PanicReporter reporter;
    CaptureBoth capture(tmp / "out");
    const std::string message = reporter.report(std::make_exception_ptr(Panic("boom")));
    const std::string out = capture.finish();
    const auto report = out.find("panicked at ");
    const auto log = out.find("[panic] " + message);
    ASSERT_NE(report, std::string::npos) << out;
    ASSERT_NE(log, std::string::npos) << out;
    // Both offsets are in the same file, so the smaller one was written first.
    EXPECT_LT(report, log);
    EXPECT_NE(out.find("[E]  ERROR    [panic] boom ("), std::string::npos) << out;
}

TEST(PanicReporterTest, EmitsBackendErrorThroughTheFirstRegisteredApp) {
    test::FakeApp first, second;
    PanicReporter reporter;
    reporter.register_app(first);
    reporter.register_app(second);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const std::string message = reporter.report(std::make_exception_ptr(std::runtime_error("worker died")));
    const std::string out = ::testing::internal::GetCapturedStdout();
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(message, "worker died");
    // Stops here on a wrong count, because the checks below index the first event.
    ASSERT_EQ(first.events().size(), 1u);
    EXPECT_TRUE(second.events().empty());
    EXPECT_EQ(first.events()[0].event, "backend-error");
    // Compares the serialized text, so key order and spacing count too.
    EXPECT_EQ(first.events()[0].payload.dump(), R"({"category":"panic","message":"worker died"})");
    EXPECT_NE(out.find("[panic] worker died"), std::string::npos);
}

TEST(PanicReporterTest, FailedEmitIsLogged) {
    test::FakeApp app;
    app.set_fail_emit(true);
    PanicReporter reporter;
    reporter.register_app(app);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // An int payload also shows that the fallback message reaches the log when emitting fails.
    reporter.report(std::make_exception_ptr(7));
    const std::string out = ::testing::internal::GetCapturedStdout();
    ::testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("[panic] unknown panic"), std::string::npos);
    EXPECT_NE(out.find("Failed to emit the backend error event: emit failed"), std::string::npos);
}

TEST(GuardTest, NothingEscapesAndTheFaultIsReported) {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    bool after = false;
    run_guarded([] { throw Panic("inside"); });
    auto wrapped = guard([&](int v) {
        if (v > 0) throw std::logic_error("callback failed");
        after = true;
    });
    // The throwing call comes first: the second can set the flag only if the wrapper returned
    // normally and still works.
    wrapped(1);
    wrapped(0);
    const std::string out = ::testing::internal::GetCapturedStdout();
    ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(after);
    EXPECT_NE(out.find("[panic] inside ("), std::string::npos);
    EXPECT_NE(out.find("[panic] callback failed"), std::string::npos);
}

TEST(PanicHookDeathTest, TerminateReportsTheEscapedException) {
    // This style runs the test binary afresh for the child instead of continuing in a forked copy,
    // which matters as the statement starts a thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Uses std::thread because Thread would catch the exception in its guarded body; here it must
    // escape and reach std::terminate. The hook is installed in the child only.
    EXPECT_DEATH(
        {
            ::dup2(2, 1);  // the log line goes to standard output; let the matcher see it
            install_panic_hook();
            std::thread([] { throw Panic("escaped"); }).join();
        },
        "panicked at .*panic_test\\.cpp:[0-9]+:\nescaped\n(.|\n)*\\[panic\\] escaped \\(.*panic_test\\.cpp:[0-9]+\\)");
}

}  // namespace
}  // namespace velto::core::diagnostics
