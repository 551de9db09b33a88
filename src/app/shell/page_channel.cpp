/*
 * Runs a Unix socket server that carries calls from web processes to the shell, and replies and
 * events back. A peer must run as the same user and greet with the token before its pages and
 * calls are taken; start_data supplies the socket name and token for that. Accepting, reading and
 * dropping happen on the UI thread, which alone touches the page and connection lists. Answers may
 * come from any thread, so each connection guards its outgoing side with a mutex.
 */
#include "app/shell/page_channel.hpp"

#include <glib-unix.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <mutex>

#include "app/bridge/channel_frames.hpp"
#include "app/bridge/protocol.hpp"
#include "app/shell/shell_log.hpp"

namespace velto::app::shell {

namespace channel = bridge::channel;

struct PageChannel::Connection : std::enable_shared_from_this<PageChannel::Connection> {
    PageChannel* owner = nullptr;  // UI thread only
    int fd = -1;
    bool greeted = false;  // the token has come
    channel::FrameReader reader;
    // Zero when there is no watch to remove.
    guint read_watch = 0;

    std::mutex mutex;  // what follows, from any thread
    bool closed = false;
    channel::Outbox out;
    // Owns one reference while set; null means the next unfinished send must attach a watch.
    GSource* write_watch = nullptr;

    void send(std::string bytes);
    void close_locked();
};

namespace {

gboolean write_ready(gint, GIOCondition, gpointer data) {
    auto& connection = **static_cast<std::shared_ptr<PageChannel::Connection>*>(data);
    std::lock_guard lock(connection.mutex);
    // close_locked has already released the watch, so it must not be touched again here.
    if (connection.closed) return G_SOURCE_REMOVE;
    if (!connection.out.flush(connection.fd)) {
        // The reader finds the end of the stream and drops the connection.
        ::shutdown(connection.fd, SHUT_RDWR);
    } else if (connection.out.pending()) {
        return G_SOURCE_CONTINUE;
    }
    // Clearing the pointer lets a later send attach a fresh watch. The unref gives up only our own
    // reference; the return value is what detaches the source.
    g_source_unref(connection.write_watch);
    connection.write_watch = nullptr;
    return G_SOURCE_REMOVE;
}

void delete_connection_ref(gpointer data) { delete static_cast<std::shared_ptr<PageChannel::Connection>*>(data); }

}  // namespace

void PageChannel::Connection::send(std::string bytes) {
    std::lock_guard lock(mutex);
    if (closed) return;
    // Writes at once on the calling thread. On failure the connection is not dropped here, since
    // the lists belong to the UI thread; the shutdown wakes read_ready, which drops it.
    if (!out.send(fd, std::move(bytes))) {
        ::shutdown(fd, SHUT_RDWR);
        return;
    }
    // Bytes queued behind an attached watch go out with it, so there is never a second one.
    if (!out.pending() || write_watch) return;
    // The rest is written as the web process reads; the watch is attached from any thread.
    // The watch holds the connection, so it outlives a drop on the UI thread meanwhile.
    write_watch = g_unix_fd_source_new(fd, G_IO_OUT);
    g_source_set_callback(write_watch, G_SOURCE_FUNC(write_ready), new std::shared_ptr<Connection>(shared_from_this()),
                          delete_connection_ref);
    g_source_attach(write_watch, nullptr);
}

// The caller holds the mutex. Because send checks closed under the same lock, a late answer cannot
// write to a descriptor number the system has since reused.
void PageChannel::Connection::close_locked() {
    closed = true;
    if (write_watch) {
        g_source_destroy(write_watch);
        g_source_unref(write_watch);
        write_watch = nullptr;
    }
    if (fd >= 0) ::close(fd);
    fd = -1;
}

void PageChannel::Answer::reply(std::string_view text) const {
    // A reply is matched by its call number, so the page field stays 0; events do the reverse.
    connection_->send(channel::encode_frame(channel::FrameKind::Reply, call_, 0, text));
}

void PageChannel::Answer::box(std::string_view text) const {
    connection_->send(channel::encode_frame(channel::FrameKind::Box, call_, 0, text));
}

std::unique_ptr<PageChannel> PageChannel::open(OnCall on_call, OnPage on_page) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        log_error(std::string("The page channel has no socket: ") + std::strerror(errno));
        return nullptr;
    }
    // Abstract: no file to leave behind.
    std::string name = "velto-page-" + std::to_string(::getpid()) + "-" + bridge::new_sender_key();
    auto address = channel::abstract_socket(name);
    if (!address || ::bind(fd, address->get(), address->size) != 0 || ::listen(fd, 16) != 0) {
        log_error(std::string("The page channel cannot listen: ") + std::strerror(errno));
        ::close(fd);
        return nullptr;
    }
    std::unique_ptr<PageChannel> made(
        new PageChannel(fd, std::move(name), bridge::new_sender_key(), std::move(on_call), std::move(on_page)));
    // The watch keeps a bare pointer. Moving the unique_ptr does not move the object, and the
    // destructor removes the watch first.
    made->accept_watch_ = g_unix_fd_add(fd, G_IO_IN, accept_ready, made.get());
    return made;
}

PageChannel::PageChannel(int fd, std::string name, std::string token, OnCall on_call, OnPage on_page)
    : fd_(fd),
      name_(std::move(name)),
      token_(std::move(token)),
      on_call_(std::move(on_call)),
      on_page_(std::move(on_page)) {}

// Each drop shortens connections_, which ends the loop. Answers still held elsewhere keep their
// connection object alive but find it closed.
PageChannel::~PageChannel() {
    if (accept_watch_) g_source_remove(accept_watch_);
    ::close(fd_);
    while (!connections_.empty()) drop(connections_.back().get());
}

// The variant is returned with a floating reference, for the receiver to sink.
GVariant* PageChannel::start_data() const { return g_variant_new("(ss)", name_.c_str(), token_.c_str()); }

gboolean PageChannel::accept_ready(gint fd, GIOCondition, gpointer data) {
    auto* self = static_cast<PageChannel*>(data);
    for (;;) {
        int peer = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (peer < 0) {
            if (errno == EINTR) continue;
            // Usually the queue is simply empty; after other errors too the watch stays, so later
            // peers can still connect.
            return G_SOURCE_CONTINUE;
        }
        ucred credentials{};
        socklen_t length = sizeof credentials;
        if (::getsockopt(peer, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || credentials.uid != ::getuid()) {
            ::close(peer);
            continue;
        }
        auto connection = std::make_shared<Connection>();
        connection->owner = self;
        connection->fd = peer;
        // Another bare pointer: drop removes this watch before the list lets go of the connection.
        connection->read_watch = g_unix_fd_add(peer, G_IO_IN, read_ready, connection.get());
        self->connections_.push_back(std::move(connection));
    }
}

gboolean PageChannel::read_ready(gint fd, GIOCondition condition, gpointer data) {
    auto* connection = static_cast<Connection*>(data);
    PageChannel* self = connection->owner;
    auto held = std::find_if(self->connections_.begin(), self->connections_.end(),
                             [&](const auto& c) { return c.get() == connection; });
    if (held == self->connections_.end()) return G_SOURCE_REMOVE;
    // Keeps the connection alive through drop at the end, which erases the list's own reference.
    std::shared_ptr<Connection> keep = *held;
    char bytes[256 * 1024];
    for (;;) {
        ssize_t n = ::read(fd, bytes, sizeof bytes);
        if (n < 0 && errno == EINTR) continue;
        // With nothing left to read, wait for more. After a hang-up or error no more will come, so
        // the same result falls through to the drop.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && !(condition & (G_IO_HUP | G_IO_ERR)))
            return G_SOURCE_CONTINUE;
        if (n <= 0) break;
        connection->reader.feed(bytes, static_cast<std::size_t>(n));
        bool refused = false;
        // One read can hold several frames or end inside one. If Hello, Page and Call arrive
        // together, this loop greets, records the page and passes the call on in turn.
        while (auto frame = connection->reader.next()) {
            if (!connection->greeted) {
                // The first frame must be the token; nothing else is read from a stranger.
                refused = frame->kind != channel::FrameKind::Hello || !channel::same_token(frame->text, self->token_);
                if (refused) break;
                connection->greeted = true;
                continue;
            }
            if (frame->kind == channel::FrameKind::Page) {
                // A later claim to the same page number replaces the earlier one: events go to the
                // new connection and the old one's calls for that page are refused.
                self->pages_[frame->page] = connection;
                self->on_page_(frame->page);
                continue;
            }
            // Other kinds are skipped without ending the connection, a repeated Hello included.
            if (frame->kind != channel::FrameKind::Call) continue;
            Answer answer(keep, frame->call);
            // A page's calls come from the process that said it holds the page.
            if (auto page = self->pages_.find(frame->page); page == self->pages_.end() || page->second != connection) {
                answer.reply(bridge::encode_reply(std::unexpected(nlohmann::ordered_json(bridge::kNotOurPage))));
                continue;
            }
            ++self->calls_taken_;
            // The answer shares ownership of the connection, so it may be used after this function
            // returns or the peer is gone.
            self->on_call_(frame->page, std::move(frame->text), std::move(answer));
        }
        // The break above leaves only the frame loop; the flag carries the refusal out to the
        // drop.
        if (refused || connection->reader.broken()) break;
    }
    connection->read_watch = 0;  // removed by returning
    self->drop(connection);
    return G_SOURCE_REMOVE;
}

bool PageChannel::send_event(std::uint64_t page, std::string_view text) {
    auto found = pages_.find(page);
    if (found == pages_.end()) return false;
    // True means the page has a connection, not that the event arrived: send reports no failure.
    found->second->send(channel::encode_frame(channel::FrameKind::Event, 0, page, text));
    return true;
}

void PageChannel::drop(Connection* connection) {
    // pages_ holds bare pointers, and one connection may have claimed several pages, so all its
    // entries go before it can be freed.
    std::erase_if(pages_, [&](const auto& entry) { return entry.second == connection; });
    if (connection->read_watch) g_source_remove(connection->read_watch);
    connection->read_watch = 0;
    {
        // Closing may release the write watch's reference to the connection. The list still holds
        // one until the lock is released, so the mutex is not destroyed while locked.
        std::lock_guard lock(connection->mutex);
        connection->close_locked();
    }
    std::erase_if(connections_, [&](const auto& c) { return c.get() == connection; });
}

}  // namespace velto::app::shell
