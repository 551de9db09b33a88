/*
 * Feeds inputs to a capture sink on demand, where a stored sink is what counts as a running
 * session. start() stores the sink, and it is dropped either by end() or when the returned session
 * object is destroyed. That object refers back to its capture, which must therefore outlive it.
 */
#include "platform/fake/fake_recording.hpp"

#include <utility>

namespace velto::platform::fake {

class FakeInputCapture::Session final : public CaptureSession {
public:
    explicit Session(FakeInputCapture& owner) : owner_(owner) {}
    ~Session() override {
        std::lock_guard lock(owner_.mutex_);
        owner_.sink_.reset();
    }

private:
    FakeInputCapture& owner_;
};

std::expected<std::unique_ptr<CaptureSession>, std::string> FakeInputCapture::start(CaptureSink sink) {
    std::lock_guard lock(mutex_);
    // The exchange clears the failure as it is reported, so it hits one start only; that start is
    // not counted.
    if (fail_) return std::unexpected(*std::exchange(fail_, std::nullopt));
    sink_ = std::move(sink);
    ++started_;
    return std::make_unique<Session>(*this);
}

bool FakeInputCapture::deliver(const CapturedInput& input) {
    std::lock_guard lock(mutex_);
    if (!sink_) return false;
    // The sink runs with the mutex held, so it must not call back into this object.
    sink_->input(input);
    return true;
}

void FakeInputCapture::end(const std::string& why) {
    std::lock_guard lock(mutex_);
    if (!sink_) return;
    if (sink_->ended) sink_->ended(why);
    sink_.reset();
}

bool FakeInputCapture::running() const {
    std::lock_guard lock(mutex_);
    return sink_.has_value();
}

int FakeInputCapture::sessions_started() const {
    std::lock_guard lock(mutex_);
    return started_;
}

void FakeInputCapture::fail_next_start(std::string why) {
    std::lock_guard lock(mutex_);
    fail_ = std::move(why);
}

}  // namespace velto::platform::fake
