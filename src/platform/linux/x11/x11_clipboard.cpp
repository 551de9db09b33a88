#include "platform/linux/x11/x11_clipboard.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fmt/format.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <variant>
#include <vector>

#include "core/logging.hpp"
#include "core/text.hpp"
#include "core/thread.hpp"
#include "platform/linux/x11/display.hpp"

namespace velto::platform::linux::x11 {

namespace {

using Clock = std::chrono::steady_clock;
using ReadResult = std::expected<std::string, std::string>;

constexpr auto kReadTimeout = std::chrono::milliseconds(1000);
// X hands the text over asynchronously: an application asks for it only once it handles
// the Control+V that follows a set, which on a busy machine may take a good part of a
// second. Replacing the text before that (typing per character) would paste the next
// character in place of this one, so a new text waits until the previous one was fetched,
// or this long when nobody asks for it.
constexpr auto kHandOver = std::chrono::milliseconds(1000);
// Longer than any step of the thread, for a caller that must never wait forever.
constexpr auto kCallerLimit = std::chrono::milliseconds(5000);

constexpr std::string_view kGone = "the X display went away";

// STRING is ISO 8859-1: characters beyond it become "?".
std::string utf8_to_latin1(std::string_view in) {
    std::string out;
    for (std::size_t i = 0; i < in.size();) {
        auto c = static_cast<unsigned char>(in[i]);
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : 4;
        if (i + len > in.size()) len = in.size() - i;
        if (len == 1) {
            out.push_back(static_cast<char>(c));
        } else if (len == 2) {
            unsigned cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(in[i + 1]) & 0x3Fu);
            out.push_back(cp <= 0xFF ? static_cast<char>(cp) : '?');
        } else {
            out.push_back('?');
        }
        i += len;
    }
    return out;
}

struct SetOp {
    std::string text;  // or the PNG's bytes
    bool png = false;
    std::promise<InputResult> done;
    bool stamp_asked = false;
};

struct ReadOp {
    std::promise<ReadResult> done;
    Clock::time_point deadline;
    ::Atom target = 0;
};

}  // namespace

struct X11Clipboard::Impl {
    Display display;
    ::Window window = 0;
    int wake_fd = -1;
    std::size_t max_bytes = 0;
    core::Thread thread;

    ::Atom clipboard = 0, targets = 0, utf8 = 0, text_atom = 0, plain_utf8 = 0, timestamp = 0, incr = 0, incoming = 0,
           stamp = 0, image_png = 0;

    // Callers take their turn here: one set or read is under way at a time.
    std::mutex call_mutex;

    // Shared between the callers and the thread.
    std::mutex mutex;
    std::optional<std::variant<std::shared_ptr<SetOp>, std::shared_ptr<ReadOp>>> posted;
    bool stopping = false;
    bool gone = false;

    // The thread's own.
    std::shared_ptr<SetOp> setting;
    std::shared_ptr<ReadOp> reading;
    bool owner = false;
    std::string owned_text;
    bool owned_png = false;  // owned_text holds a PNG image
    ::Time owned_since = CurrentTime;
    bool fetched = true;  // the owned text was asked for since it was set
    Clock::time_point set_at{};

    void wake() const {
        std::uint64_t one = 1;
        [[maybe_unused]] auto n = ::write(wake_fd, &one, sizeof one);
    }

    void run();
    void start(std::shared_ptr<SetOp> op);
    void start(std::shared_ptr<ReadOp> op);
    void take_ownership(::Time when);
    void forget_owned() {
        owner = false;
        owned_png = false;
        owned_text.clear();
        owned_text.shrink_to_fit();
        fetched = true;
    }
    void answer(const XSelectionRequestEvent& request);
    void receive(const XSelectionEvent& event);
    void handle(XEvent& event);
    void finish_read(ReadResult result) {
        if (reading) reading->done.set_value(std::move(result));
        reading.reset();
    }
    void fail_all(const std::string& why) {
        if (setting) setting->done.set_value(std::unexpected(why));
        setting.reset();
        finish_read(std::unexpected(why));
    }
};

namespace {

// An IO error (the server went away) must not end the process, which is what Xlib does
// when this handler is missing. Xlib marks the connection dead; the thread stops.
void on_io_error(::Display*, void* data) {
    auto* impl = static_cast<X11Clipboard::Impl*>(data);
    std::lock_guard lock(impl->mutex);
    impl->gone = true;
}

bool is_gone(X11Clipboard::Impl& impl) {
    std::lock_guard lock(impl.mutex);
    return impl.gone;
}

}  // namespace

void X11Clipboard::Impl::start(std::shared_ptr<SetOp> op) {
    if (op->text.size() > max_bytes) {
        op->done.set_value(
            std::unexpected(fmt::format("the {} is too large for the clipboard ({} bytes; this display takes at most {})",
                                        op->png ? "image" : "text", op->text.size(), max_bytes)));
        return;
    }
    setting = std::move(op);
}

void X11Clipboard::Impl::start(std::shared_ptr<ReadOp> op) {
    ::Display* d = display.get();
    // The server is asked even while we think we own the text: another program may have
    // taken the clipboard a moment ago, its SelectionClear still on the way to us.
    const ::Window current = XGetSelectionOwner(d, clipboard);
    if (owner && current == window) {
        if (owned_png) op->done.set_value(std::unexpected(std::string("the clipboard holds no text")));
        else op->done.set_value(owned_text);
        return;
    }
    if (owner) forget_owned();
    if (current == 0) {
        op->done.set_value(std::unexpected(std::string("the clipboard is empty")));
        return;
    }
    op->target = utf8;
    op->deadline = Clock::now() + kReadTimeout;
    XDeleteProperty(d, window, incoming);
    XConvertSelection(d, clipboard, op->target, incoming, window, CurrentTime);
    XFlush(d);
    reading = std::move(op);
}

void X11Clipboard::Impl::take_ownership(::Time when) {
    ::Display* d = display.get();
    XSetSelectionOwner(d, clipboard, window, when);
    if (XGetSelectionOwner(d, clipboard) != window) {
        setting->done.set_value(std::unexpected(std::string("another program kept the clipboard")));
        setting.reset();
        return;
    }
    owner = true;
    owned_text = std::move(setting->text);
    owned_png = setting->png;
    owned_since = when;
    fetched = false;
    set_at = Clock::now();
    setting->done.set_value({});
    setting.reset();
}

void X11Clipboard::Impl::answer(const XSelectionRequestEvent& request) {
    ::Display* d = display.get();
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = d;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    reply.property = 0;

    // A request made before this text was set concerns an earlier owner.
    const bool ours = request.selection == clipboard && owner &&
                      (request.time == CurrentTime || owned_since == CurrentTime || request.time >= owned_since);
    // Obsolete requestors name no property: the target names it then.
    const ::Atom property = request.property != 0 ? request.property : request.target;
    ErrorTrap trap(d);
    if (ours) {
        const auto put_text = [&](::Atom type, const std::string& bytes) {
            XChangeProperty(d, request.requestor, property, type, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
            reply.property = property;
            fetched = true;
        };
        if (request.target == targets && owned_png) {
            const ::Atom list[] = {targets, timestamp, image_png};
            XChangeProperty(d, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(list), static_cast<int>(std::size(list)));
            reply.property = property;
        } else if (request.target == targets) {
            const ::Atom list[] = {targets, timestamp, utf8, plain_utf8, text_atom, XA_STRING};
            XChangeProperty(d, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(list), static_cast<int>(std::size(list)));
            reply.property = property;
        } else if (request.target == timestamp) {
            long when = static_cast<long>(owned_since);
            XChangeProperty(d, request.requestor, property, XA_INTEGER, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&when), 1);
            reply.property = property;
        } else if (owned_png) {
            if (request.target == image_png) put_text(image_png, owned_text);
        } else if (request.target == utf8 || request.target == plain_utf8 || request.target == text_atom) {
            put_text(request.target == plain_utf8 ? plain_utf8 : utf8, owned_text);
        } else if (request.target == XA_STRING) {
            put_text(XA_STRING, utf8_to_latin1(owned_text));
        }
    }
    XSendEvent(d, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
    // A requestor whose window is gone gets nothing; that is its loss, not ours.
    if (trap.sync() != Success) {
        core::Logger::log(core::LogCategory::Error, fmt::format("Clipboard request not answered: {}", trap.error_text()));
    }
}

void X11Clipboard::Impl::receive(const XSelectionEvent& event) {
    if (!reading || event.selection != clipboard || event.requestor != window) return;
    ::Display* d = display.get();
    if (event.property == 0) {
        // The owner has no UTF-8 text; ISO 8859-1 text is still text.
        if (reading->target == utf8) {
            reading->target = XA_STRING;
            XConvertSelection(d, clipboard, XA_STRING, incoming, window, CurrentTime);
            XFlush(d);
            return;
        }
        finish_read(std::unexpected(std::string("the clipboard holds no text")));
        return;
    }
    ::Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    ErrorTrap trap(d);
    const int status = XGetWindowProperty(d, window, incoming, 0, LONG_MAX / 4, True, AnyPropertyType, &type, &format,
                                          &count, &after, &data);
    if (status != Success || trap.sync() != Success) {
        if (data != nullptr) XFree(data);
        finish_read(std::unexpected(std::string("the clipboard's text could not be read")));
        return;
    }
    std::string bytes;
    if (data != nullptr && format == 8) bytes.assign(reinterpret_cast<const char*>(data), count);
    if (data != nullptr) XFree(data);
    if (type == incr) {
        finish_read(std::unexpected(std::string("the clipboard's text is too large to read")));
    } else if (format != 8 || (type != utf8 && type != XA_STRING && type != plain_utf8 && type != text_atom)) {
        finish_read(std::unexpected(std::string("the clipboard holds no text")));
    } else if (type == XA_STRING) {
        finish_read(core::latin1_to_utf8(bytes));
    } else {
        finish_read(core::make_valid_utf8(bytes));
    }
}

void X11Clipboard::Impl::handle(XEvent& event) {
    switch (event.type) {
        case SelectionRequest: answer(event.xselectionrequest); break;
        case SelectionNotify: receive(event.xselection); break;
        case SelectionClear:
            if (event.xselectionclear.selection == clipboard && event.xselectionclear.window == window) {
                forget_owned();
            }
            break;
        case PropertyNotify:
            if (event.xproperty.window == window && event.xproperty.atom == stamp && setting && setting->stamp_asked) {
                take_ownership(event.xproperty.time);
            }
            break;
        default: break;
    }
}

void X11Clipboard::Impl::run() {
    ::Display* d = display.get();
    const int x_fd = ConnectionNumber(d);
    for (;;) {
        std::optional<std::variant<std::shared_ptr<SetOp>, std::shared_ptr<ReadOp>>> op;
        {
            std::lock_guard lock(mutex);
            if (stopping || gone) break;
            op = std::move(posted);
            posted.reset();
        }
        // Outside the lock: an IO error inside these requests takes it.
        if (op) std::visit([this](auto&& o) { start(std::move(o)); }, std::move(*op));
        // A new text waits for the previous one to be fetched, then asks the server for the
        // time to own the selection from: ICCCM forbids CurrentTime there.
        const auto now = Clock::now();
        std::optional<Clock::time_point> until;
        if (setting && !setting->stamp_asked) {
            // An image is nobody's next keystroke: it replaces the last one at once.
            if (owner && !fetched && !setting->png && now < set_at + kHandOver) {
                until = set_at + kHandOver;
            } else {
                XChangeProperty(d, window, stamp, XA_STRING, 8, PropModeAppend, nullptr, 0);
                setting->stamp_asked = true;
            }
        }
        if (reading) {
            if (now >= reading->deadline) {
                finish_read(std::unexpected(std::string("the clipboard's owner did not answer within 1 s")));
            } else if (!until || reading->deadline < *until) {
                until = reading->deadline;
            }
        }
        bool handled = false;
        while (XPending(d) > 0 && !is_gone(*this)) {
            XEvent event;
            XNextEvent(d, &event);
            handle(event);
            handled = true;
        }
        if (is_gone(*this)) break;
        XFlush(d);
        // An event may have let a waiting text go on: look again before sleeping.
        if (handled || XPending(d) > 0) continue;

        int timeout = -1;
        if (until) {
            auto ms = std::chrono::ceil<std::chrono::milliseconds>(*until - Clock::now()).count();
            timeout = static_cast<int>(std::max<long long>(0, ms));
        }
        pollfd fds[2] = {{x_fd, POLLIN, 0}, {wake_fd, POLLIN, 0}};
        ::poll(fds, 2, timeout);
        if (fds[1].revents & POLLIN) {
            std::uint64_t n = 0;
            [[maybe_unused]] auto r = ::read(wake_fd, &n, sizeof n);
        }
        if (fds[0].revents & (POLLHUP | POLLERR)) {
            // Let Xlib see the broken connection and call its handler.
            XPending(d);
        }
    }
    fail_all(std::string(kGone));
}

std::expected<std::unique_ptr<X11Clipboard>, std::string> X11Clipboard::open(std::string_view display_name) {
    auto display = Display::open(display_name);
    if (!display) return std::unexpected(display.error());
    auto impl = std::make_unique<Impl>();
    impl->display = std::move(*display);
    ::Display* d = impl->display.get();
    XSetIOErrorExitHandler(d, on_io_error, impl.get());

    AtomCache atoms(d);
    impl->clipboard = atoms.get("CLIPBOARD");
    impl->targets = atoms.get("TARGETS");
    impl->utf8 = atoms.get("UTF8_STRING");
    impl->text_atom = atoms.get("TEXT");
    impl->plain_utf8 = atoms.get("text/plain;charset=utf-8");
    impl->timestamp = atoms.get("TIMESTAMP");
    impl->incr = atoms.get("INCR");
    impl->incoming = atoms.get("VELTO_CLIPBOARD_IN");
    impl->stamp = atoms.get("VELTO_CLIPBOARD_TIME");
    impl->image_png = atoms.get("image/png");

    long units = XExtendedMaxRequestSize(d);
    if (units == 0) units = XMaxRequestSize(d);
    // The request's own header and the property's name and type, with room to spare.
    impl->max_bytes = static_cast<std::size_t>(units) * 4 - 1024;

    XSetWindowAttributes attributes{};
    attributes.event_mask = PropertyChangeMask;
    impl->window =
        XCreateWindow(d, impl->display.root(), -10, -10, 1, 1, 0, 0, InputOnly, CopyFromParent, CWEventMask, &attributes);
    XStoreName(d, impl->window, "velto clipboard");
    XSync(d, False);

    impl->wake_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (impl->wake_fd < 0) return std::unexpected(std::string("cannot create the clipboard's wake-up"));

    Impl* raw = impl.get();
    auto thread = core::Thread::start({.stack_size = 0, .name = "velto-clipboard"}, [raw] { raw->run(); });
    if (!thread) {
        ::close(raw->wake_fd);
        return std::unexpected(thread.error());
    }
    impl->thread = std::move(*thread);
    return std::unique_ptr<X11Clipboard>(new X11Clipboard(std::move(impl)));
}

X11Clipboard::X11Clipboard(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

X11Clipboard::~X11Clipboard() {
    {
        std::lock_guard lock(impl_->mutex);
        impl_->stopping = true;
    }
    impl_->wake();
    impl_->thread.join();
    if (!impl_->gone) {
        XDestroyWindow(impl_->display.get(), impl_->window);
    } else {
        abandon_lost_connection(std::move(impl_->display));
    }
    ::close(impl_->wake_fd);
}

namespace {

template <typename Op, typename Result>
Result post(X11Clipboard::Impl& impl, std::shared_ptr<Op> op) {
    std::lock_guard turn(impl.call_mutex);
    auto future = op->done.get_future();
    {
        std::lock_guard lock(impl.mutex);
        if (impl.gone || impl.stopping) return std::unexpected(std::string(kGone));
        impl.posted = std::move(op);
    }
    impl.wake();
    if (future.wait_for(kCallerLimit) != std::future_status::ready) {
        return std::unexpected(std::string("the clipboard did not answer"));
    }
    return future.get();
}

}  // namespace

InputResult X11Clipboard::set_text(const std::string& utf8) {
    auto op = std::make_shared<SetOp>();
    op->text = utf8;
    return post<SetOp, InputResult>(*impl_, std::move(op));
}

InputResult X11Clipboard::set_png(std::string png) {
    auto op = std::make_shared<SetOp>();
    op->text = std::move(png);
    op->png = true;
    return post<SetOp, InputResult>(*impl_, std::move(op));
}

std::expected<std::string, std::string> X11Clipboard::text() {
    return post<ReadOp, ReadResult>(*impl_, std::make_shared<ReadOp>());
}

std::unique_ptr<Clipboard> make_clipboard() {
    auto clipboard = X11Clipboard::open();
    if (!clipboard) {
        core::Logger::log(core::LogCategory::Error, fmt::format("No clipboard: {}", clipboard.error()));
        return nullptr;
    }
    return std::move(*clipboard);
}

}  // namespace velto::platform::linux::x11
