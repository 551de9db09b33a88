#pragma once
// The frames of the page channel: the socket between the module the shell loads into its web
// processes and the shell. A page's call goes out as one frame and its answer comes back as
// one, as does each event for a page, each a fixed header (text length, kind, call number, page number) and the text. Plain
// C++ with no GTK: the module and the shell both build it, and it is tested on its own.

#include <sys/socket.h>
#include <sys/un.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velto::app::bridge::channel {

enum class FrameKind : std::uint8_t {
    Hello = 'H',  // module -> shell, first: the text is the token the shell handed the module
    Call = 'C',   // module -> shell: the text the transport posts, for the page numbered `page`
    Reply = 'R',  // shell -> module: the reply text of call `call`
    Box = 'B',    // shell -> module: a large reply of call `call`, as the box the transport settles
    Page = 'P',   // module -> shell: the page numbered `page` has a transport on the channel now
    Event = 'E',  // shell -> module: an event for the page numbered `page`, as [name, payload]
};

inline constexpr std::size_t kHeaderBytes = 4 + 1 + 4 + 8;
// A longer text is refused and the connection closed: no page sends or receives one.
inline constexpr std::size_t kMaxFrameText = std::size_t{1} << 30;

struct Frame {
    FrameKind kind = FrameKind::Call;
    std::uint32_t call = 0;
    std::uint64_t page = 0;
    std::string text;
};

std::string encode_frame(FrameKind kind, std::uint32_t call, std::uint64_t page, std::string_view text);

// Frames out of the bytes of a stream, however the reads cut them.
class FrameReader {
public:
    void feed(const char* bytes, std::size_t size);
    // The next whole frame; nothing when it has not all arrived or the stream is broken.
    std::optional<Frame> next();
    // A header of an unknown kind or a text over kMaxFrameText: nothing after it can be read.
    bool broken() const { return broken_; }

private:
    std::string buffer_;
    std::size_t start_ = 0;  // where the next frame begins in buffer_
    bool broken_ = false;
};

// Bytes waiting for a socket that takes them only as fast as its reader reads: written
// at once as far as they go, the rest kept for flush. Not locked: its owner locks.
class Outbox {
public:
    // False when the socket failed (not merely full).
    bool send(int fd, std::string bytes);
    bool flush(int fd);
    bool pending() const { return start_ < buffer_.size(); }

private:
    std::string buffer_;
    std::size_t start_ = 0;
};

// The address of the socket of that name in the abstract namespace (no file behind it);
// nothing for an empty name or one too long for an address.
struct SocketAddress {
    sockaddr_un address{};
    socklen_t size = 0;
    const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&address); }
};
std::optional<SocketAddress> abstract_socket(std::string_view name);

// Equal texts, compared in a time that does not depend on where they first differ.
bool same_token(std::string_view a, std::string_view b);

}  // namespace velto::app::bridge::channel
