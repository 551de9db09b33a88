/*
 * Packs messages into length-prefixed frames and moves them over a local socket. encode_frame
 * builds the bytes, an Outbox holds what the socket will not take yet, and a FrameReader gathers
 * chunks of any size through feed and gives whole frames through next. Both classes track consumed
 * bytes with an offset, start_, and erase the front only now and then.
 */
#include "app/bridge/channel_frames.hpp"

#include <sys/socket.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

namespace velto::app::bridge::channel {

namespace {

template <class T>
void put(std::string& out, T value) {
    char bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    out.append(bytes, sizeof value);
}

// memcpy is used because the fields after the kind byte are not aligned. Bytes keep the machine's
// own order, so both ends must share it.
template <class T>
T get(const char* at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

bool known(std::uint8_t kind) {
    // A new kind must be added here as well, or the reader marks its stream broken.
    switch (static_cast<FrameKind>(kind)) {
        case FrameKind::Hello:
        case FrameKind::Call:
        case FrameKind::Reply:
        case FrameKind::Box:
        case FrameKind::Page:
        case FrameKind::Event: return true;
    }
    return false;
}

}  // namespace

std::string encode_frame(FrameKind kind, std::uint32_t call, std::uint64_t page, std::string_view text) {
    std::string out;
    out.reserve(kHeaderBytes + text.size());
    // The fields start at 0, 4, 5 and 9 and take 17 bytes; next reads the same layout, so both
    // must change together.
    put(out, static_cast<std::uint32_t>(text.size()));
    put(out, static_cast<std::uint8_t>(kind));
    put(out, call);
    put(out, page);
    out.append(text);
    return out;
}

void FrameReader::feed(const char* bytes, std::size_t size) {
    if (broken_) return;
    // What was read already goes before the buffer grows again.
    if (start_ > 0 && start_ >= buffer_.size() / 2) {
        buffer_.erase(0, start_);
        start_ = 0;
    }
    buffer_.append(bytes, size);
}

std::optional<Frame> FrameReader::next() {
    if (broken_ || buffer_.size() - start_ < kHeaderBytes) return std::nullopt;
    const char* head = buffer_.data() + start_;
    const auto length = get<std::uint32_t>(head);
    const auto kind = get<std::uint8_t>(head + 4);
    // This is judged on the header alone, before space is reserved for the claimed length. After a
    // bad header the start of the next frame is unknown, so the reader stays broken.
    if (!known(kind) || length > kMaxFrameText) {
        broken_ = true;
        buffer_.clear();
        start_ = 0;
        return std::nullopt;
    }
    if (buffer_.size() - start_ - kHeaderBytes < length) {
        buffer_.reserve(start_ + kHeaderBytes + length);
        return std::nullopt;
    }
    Frame frame{static_cast<FrameKind>(kind), get<std::uint32_t>(head + 5), get<std::uint64_t>(head + 9),
                std::string(head + kHeaderBytes, length)};
    start_ += kHeaderBytes + length;
    if (start_ == buffer_.size()) {
        buffer_.clear();
        start_ = 0;
    }
    return frame;
}

bool Outbox::send(int fd, std::string bytes) {
    if (!pending()) {
        buffer_ = std::move(bytes);
        start_ = 0;
    } else {
        // Appending keeps messages in order while earlier bytes are still waiting.
        buffer_.append(bytes);
    }
    return flush(fd);
}

bool Outbox::flush(int fd) {
    while (pending()) {
        // A reader gone is an error here, not a SIGPIPE.
        ssize_t n = ::send(fd, buffer_.data() + start_, buffer_.size() - start_, MSG_NOSIGNAL);
        if (n > 0) {
            start_ += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // A full socket is no failure: the rest stays pending until flush is called again.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        return false;
    }
    if (!pending()) {
        buffer_.clear();
        buffer_.shrink_to_fit();  // a large reply's bytes go with it
        start_ = 0;
    } else if (start_ > (std::size_t{1} << 20) && start_ >= buffer_.size() / 2) {
        buffer_.erase(0, start_);
        start_ = 0;
    }
    return true;
}

std::optional<SocketAddress> abstract_socket(std::string_view name) {
    SocketAddress socket;
    if (name.empty() || name.size() + 1 > sizeof socket.address.sun_path) return std::nullopt;
    socket.address.sun_family = AF_UNIX;
    std::memcpy(socket.address.sun_path + 1, name.data(), name.size());  // after the leading zero byte
    // An abstract name is delimited by this length, not by a zero; counting the rest of sun_path
    // would give another name.
    socket.size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    return socket;
}

bool same_token(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    unsigned char differ = 0;
    // The loop has no early exit, so for equal lengths the time does not depend on where the bytes
    // differ.
    for (std::size_t i = 0; i < a.size(); ++i) differ |= static_cast<unsigned char>(a[i] ^ b[i]);
    return differ == 0;
}

}  // namespace velto::app::bridge::channel
