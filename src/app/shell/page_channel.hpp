#pragma once
// The shell's end of the page channel (app/bridge/page_module.cpp is the other): a socket in
// the abstract namespace, named at random, that the module in each web process connects to.
// A connection counts only once it has sent the token handed to the web processes with the
// module's start-up data, and only from a process of this user. Calls arrive on the UI
// thread, for a page only from the connection that said it holds the page; their answers
// may be sent from any thread, straight to the web process. The pages'
// events go the same way, to each page that has said it is on the channel.

#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velto::app::shell {

class PageChannel {
public:
    struct Connection;

    // The way back to one call: each answer goes once, from any thread.
    class Answer {
    public:
        Answer(std::shared_ptr<Connection> connection, std::uint32_t call)
            : connection_(std::move(connection)), call_(call) {}
        void reply(std::string_view text) const;  // the text the transport parses
        void box(std::string_view text) const;    // a large reply, as the box the transport settles

    private:
        std::shared_ptr<Connection> connection_;
        std::uint32_t call_;
    };

    using OnCall = std::function<void(std::uint64_t page, std::string text, Answer answer)>;
    using OnPage = std::function<void(std::uint64_t page)>;  // the page is on the channel now

    // Nothing when no socket could be made (the reason is logged): the pages then use the
    // script-message handler alone.
    static std::unique_ptr<PageChannel> open(OnCall on_call, OnPage on_page);
    ~PageChannel();
    PageChannel(const PageChannel&) = delete;
    PageChannel& operator=(const PageChannel&) = delete;

    // The module's start-up data: the socket's name and the token, as "(ss)" (floating).
    GVariant* start_data() const;
    // Sends an event to the page numbered `page` (UI thread); false when that page has not
    // said it is on the channel, or its connection is gone.
    bool send_event(std::uint64_t page, std::string_view text);
    // How many calls the channel has taken so far (UI thread).
    std::size_t calls_taken() const { return calls_taken_; }

private:
    PageChannel(int fd, std::string name, std::string token, OnCall on_call, OnPage on_page);
    static gboolean accept_ready(gint fd, GIOCondition condition, gpointer data);
    static gboolean read_ready(gint fd, GIOCondition condition, gpointer data);
    void drop(Connection* connection);

    int fd_;
    std::string name_;
    std::string token_;
    OnCall on_call_;
    OnPage on_page_;
    guint accept_watch_ = 0;
    std::vector<std::shared_ptr<Connection>> connections_;
    std::map<std::uint64_t, Connection*> pages_;  // the pages on the channel, by their number
    std::size_t calls_taken_ = 0;
};

}  // namespace velto::app::shell
