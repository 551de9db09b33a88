#pragma once
// A capture the test feeds: deliver() hands an input to the sink of the running session
// on the test's thread, end() ends that session as a vanished display would.

#include <mutex>
#include <optional>
#include <string>

#include "platform/recording.hpp"

namespace velto::platform::fake {

class FakeInputCapture final : public InputCapture {
public:
    std::expected<std::unique_ptr<CaptureSession>, std::string> start(CaptureSink sink) override;

    // False when no session runs.
    bool deliver(const CapturedInput& input);
    void end(const std::string& why);
    bool running() const;
    int sessions_started() const;
    // The next start fails with this reason.
    void fail_next_start(std::string why);

private:
    class Session;
    mutable std::mutex mutex_;
    std::optional<CaptureSink> sink_;
    int started_ = 0;
    std::optional<std::string> fail_;
};

}  // namespace velto::platform::fake
