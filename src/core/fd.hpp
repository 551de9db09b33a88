/*
 * Ties one POSIX descriptor to one object, with -1 for none; a move leaves -1 behind, so the
 * number is not closed twice.
 */
#pragma once
// An owned file descriptor, closed when it goes.

#include <unistd.h>

#include <utility>

namespace velto::core {

class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
    Fd& operator=(Fd&& o) noexcept {
        if (this != &o) {
            reset();
            fd_ = std::exchange(o.fd_, -1);
        }
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }

    void reset() {
        // Zero is a valid descriptor, so only negative values are skipped.
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

}  // namespace velto::core
