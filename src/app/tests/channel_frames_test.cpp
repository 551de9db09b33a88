// The page channel's frames: cut anywhere by the reads, refused when no page could have sent
// them, and written whole however slowly the reader takes them.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/bridge/channel_frames.hpp"

namespace {

using namespace velto::app::bridge::channel;

// Takes out every complete frame. next() yields nothing both when bytes are still missing and when
// the stream is broken, so a caller that needs to know which must ask broken().
std::vector<Frame> read_all(FrameReader& reader) {
    std::vector<Frame> out;
    while (auto frame = reader.next()) out.push_back(std::move(*frame));
    return out;
}

TEST(ChannelFrames, FramesComeOutWholeHoweverTheStreamIsCut) {
    const std::string text(70000, 'x');
    // The arguments after the kind are the call number, the page number and the text. An empty
    // text must still come out as a frame of its own, and the call number of the last frame is the
    // largest 32-bit value.
    std::string stream = encode_frame(FrameKind::Hello, 0, 0, "token") +
                         encode_frame(FrameKind::Call, 7, 0x1122334455667788ULL, R"({"cmd":"echo"})") +
                         encode_frame(FrameKind::Reply, 7, 0, "") + encode_frame(FrameKind::Box, 4294967295U, 0, text);
    // Pieces of one and three bytes cut inside the headers, the header size cuts at its edge, and
    // the last size feeds all four frames at once.
    for (std::size_t piece : {std::size_t{1}, std::size_t{3}, kHeaderBytes, std::size_t{4096}, stream.size()}) {
        FrameReader reader;
        std::vector<Frame> frames;
        for (std::size_t at = 0; at < stream.size(); at += piece) {
            reader.feed(stream.data() + at, std::min(piece, stream.size() - at));
            for (auto& f : read_all(reader)) frames.push_back(std::move(f));
        }
        ASSERT_EQ(frames.size(), 4u) << "pieces of " << piece;
        EXPECT_EQ(frames[0].kind, FrameKind::Hello);
        EXPECT_EQ(frames[0].text, "token");
        EXPECT_EQ(frames[1].kind, FrameKind::Call);
        EXPECT_EQ(frames[1].call, 7u);
        EXPECT_EQ(frames[1].page, 0x1122334455667788ULL);
        EXPECT_EQ(frames[1].text, R"({"cmd":"echo"})");
        EXPECT_EQ(frames[2].kind, FrameKind::Reply);
        EXPECT_EQ(frames[2].text, "");
        EXPECT_EQ(frames[3].kind, FrameKind::Box);
        EXPECT_EQ(frames[3].call, 4294967295U);
        EXPECT_EQ(frames[3].text, text);
        EXPECT_FALSE(reader.broken());
    }
}

TEST(ChannelFrames, AnUnknownKindOrAnOversizedTextBreaksTheStream) {
    struct Case {
        const char* what;
        std::string header;
    };
    std::string unknown = encode_frame(FrameKind::Reply, 1, 0, "{}");
    // The text length fills the first four bytes of the header, so the kind is the byte at index
    // 4.
    unknown[4] = 'Z';
    std::string oversized = encode_frame(FrameKind::Call, 1, 0, "");
    // The length claims one byte more than allowed and no text follows, so the refusal must come
    // from the header alone instead of waiting for the rest.
    const std::uint32_t length = static_cast<std::uint32_t>(kMaxFrameText + 1);
    std::memcpy(oversized.data(), &length, sizeof length);
    for (const Case& c : {Case{"unknown kind", unknown}, Case{"oversized", oversized}}) {
        FrameReader reader;
        reader.feed(c.header.data(), c.header.size());
        EXPECT_FALSE(reader.next()) << c.what;
        EXPECT_TRUE(reader.broken()) << c.what;
        // Nothing after it is read, not even a well-formed frame.
        std::string good = encode_frame(FrameKind::Reply, 2, 0, "{}");
        reader.feed(good.data(), good.size());
        EXPECT_FALSE(reader.next()) << c.what;
    }
}

TEST(ChannelFrames, TheOutboxKeepsWhatAFullSocketDoesNotTakeAndWritesItInOrder) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    // The writing end must not block: reader and writer share this one thread, so a blocking write
    // would wait for ever.
    ASSERT_EQ(::fcntl(pair[0], F_SETFL, O_NONBLOCK), 0);
    int small = 4096;
    ::setsockopt(pair[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    std::string first(3 << 20, 'a'), second(1 << 20, 'b');
    Outbox out;
    ASSERT_TRUE(out.send(pair[0], first));
    ASSERT_TRUE(out.pending());  // far more than the socket holds
    // Sent while part of the first text is still waiting, so it has to queue behind it. True means
    // the bytes were written or kept, not that they all left.
    ASSERT_TRUE(out.send(pair[0], second));
    std::string received;
    char buffer[65536];
    while (received.size() < first.size() + second.size()) {
        ssize_t n = ::read(pair[1], buffer, sizeof buffer);
        ASSERT_GT(n, 0);
        received.append(buffer, static_cast<std::size_t>(n));
        // Each read frees room in the socket and each flush fills it again, until all 4 MiB have
        // passed.
        ASSERT_TRUE(out.flush(pair[0]));
    }
    EXPECT_FALSE(out.pending());
    // Comparing inside EXPECT_TRUE keeps a failure from printing megabytes of text.
    EXPECT_TRUE(received == first + second);
    ::close(pair[1]);
    // The reader gone, the next write fails instead of waiting.
    EXPECT_FALSE(out.send(pair[0], "more"));
    ::close(pair[0]);
}

TEST(ChannelFrames, TokensAreEqualOnlyWhenAllTheirBytesAre) {
    EXPECT_TRUE(same_token("0123abcd", "0123abcd"));
    EXPECT_FALSE(same_token("0123abcd", "0123abce"));
    // A token that is only the beginning of the other is not equal to it, so the lengths count
    // too.
    EXPECT_FALSE(same_token("0123abcd", "0123abc"));
    EXPECT_FALSE(same_token("", "x"));
}

}  // namespace

namespace {

TEST(ChannelFrames, AnAbstractSocketNameFitsTheAddressOrIsRefused) {
    using velto::app::bridge::channel::abstract_socket;
    EXPECT_FALSE(abstract_socket(""));
    EXPECT_FALSE(abstract_socket(std::string(sizeof(sockaddr_un::sun_path), 'x')));  // no room for the zero byte
    auto address = abstract_socket("velto-page-1-ab");
    ASSERT_TRUE(address);
    EXPECT_EQ(address->address.sun_family, AF_UNIX);
    // On Linux a leading zero byte puts the name in the abstract namespace, so no file is made for
    // it.
    EXPECT_EQ(address->address.sun_path[0], '\0');
    EXPECT_EQ(std::string(address->address.sun_path + 1, 15), "velto-page-1-ab");
    // An abstract name ends where the address length says, not at a zero byte. The size is
    // therefore exactly the 15 characters plus the leading zero; a larger one would make the
    // padding part of the name.
    EXPECT_EQ(address->size, offsetof(sockaddr_un, sun_path) + 16);
}

}  // namespace
