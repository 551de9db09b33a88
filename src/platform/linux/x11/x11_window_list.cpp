/*
 * Answers questions about top-level windows: the list with titles, owners, states and framed
 * bounds, a window's icon, the active window, and the program behind a process id. The calls that
 * talk to X take one mutex and go through connect(), which opens the connection when there is none
 * or the old one broke, and looks up the atoms again. A listing first collects window ids, sends
 * the requests for them all, and then turns the replies into entries, leaving out windows that
 * vanished in between. Icon choice is a free function working on plain numbers, without a
 * connection.
 */
#include "platform/linux/x11/x11_window_list.hpp"

#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_set>

#include "core/text.hpp"

// The list speaks XCB on a connection of its own rather than Xlib: it asks for every
// window's properties at once and then reads the answers, so a listing costs a few round
// trips to the server instead of several per window. XCB hands each failed request's
// error to its reply, so no process-wide error handler is involved.

namespace velto::platform::linux::x11 {

namespace {

// Large enough for a window's every icon size up to 512 by 512 and then some (in 32-bit units).
constexpr std::uint32_t kMaxIconItems = 1u << 22;
// Also in 32-bit units, so 65536 bytes; the server cuts a longer title there.
constexpr std::uint32_t kMaxTextItems = 1u << 14;
// Values of the first item of WM_STATE.
constexpr std::uint32_t kNormalState = 1, kIconicState = 3;

// XCB allocates replies and errors with malloc and leaves them to the caller, so they go back
// through free and not delete.
struct Free {
    void operator()(void* p) const { std::free(p); }
};
template <class T>
using Owned = std::unique_ptr<T, Free>;

// The answer to a request, its error dropped (a window that is gone answers none).
template <class Reply, class Cookie>
Owned<Reply> take(xcb_connection_t* c, Cookie cookie, Reply* (*read)(xcb_connection_t*, Cookie, xcb_generic_error_t**)) {
    // Passing an error pointer makes XCB deliver the failure here, as a null reply and an error
    // that must be freed. The call waits for the answer, so requests that can travel together
    // should be sent before the first take.
    xcb_generic_error_t* error = nullptr;
    Owned<Reply> reply(read(c, cookie, &error));
    std::free(error);
    return reply;
}

using PropertyReply = Owned<xcb_get_property_reply_t>;

// Views a 32-bit property as numbers. The length arrives in bytes, so 16 bytes are 4 items. A
// missing property has format 0 and gives an empty span. The span points into the reply, which
// must outlive it.
std::span<const std::uint32_t> cardinals(const PropertyReply& p) {
    if (!p || p->format != 32) return {};
    return {static_cast<const std::uint32_t*>(xcb_get_property_value(p.get())),
            static_cast<std::size_t>(xcb_get_property_value_length(p.get()) / 4)};
}

// The same for 8-bit properties. The text is not null-terminated, and the view is valid only as
// long as the reply.
std::string_view bytes(const PropertyReply& p) {
    if (!p || p->format != 8) return {};
    return {static_cast<const char*>(xcb_get_property_value(p.get())),
            static_cast<std::size_t>(xcb_get_property_value_length(p.get()))};
}

// Window types that make an entry a tool window. They end up in a set, so their order here has no
// meaning.
constexpr std::array<const char*, 10> kToolTypes = {"_NET_WM_WINDOW_TYPE_UTILITY",       "_NET_WM_WINDOW_TYPE_TOOLBAR",
                                                    "_NET_WM_WINDOW_TYPE_MENU",          "_NET_WM_WINDOW_TYPE_DOCK",
                                                    "_NET_WM_WINDOW_TYPE_DESKTOP",       "_NET_WM_WINDOW_TYPE_SPLASH",
                                                    "_NET_WM_WINDOW_TYPE_TOOLTIP",       "_NET_WM_WINDOW_TYPE_NOTIFICATION",
                                                    "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU", "_NET_WM_WINDOW_TYPE_POPUP_MENU"};

// Indexes both kAtomNames and atoms_, so a new entry must go to the same position in the name
// table. AtomCount has to stay last, as it sizes the arrays.
enum AtomName : std::size_t {
    NetClientList,
    NetActiveWindow,
    NetWmName,
    Utf8String,
    NetWmPid,
    NetWmWindowType,
    NetWmWindowTypeNormal,
    NetWmWindowTypeDialog,
    NetWmState,
    NetWmStateHidden,
    WmState,
    NetFrameExtents,
    NetWmIcon,
    AtomCount
};
// In the order of AtomName.
constexpr std::array<const char*, AtomCount> kAtomNames = {"_NET_CLIENT_LIST",
                                                           "_NET_ACTIVE_WINDOW",
                                                           "_NET_WM_NAME",
                                                           "UTF8_STRING",
                                                           "_NET_WM_PID",
                                                           "_NET_WM_WINDOW_TYPE",
                                                           "_NET_WM_WINDOW_TYPE_NORMAL",
                                                           "_NET_WM_WINDOW_TYPE_DIALOG",
                                                           "_NET_WM_STATE",
                                                           "_NET_WM_STATE_HIDDEN",
                                                           "WM_STATE",
                                                           "_NET_FRAME_EXTENTS",
                                                           "_NET_WM_ICON"};

// The requests of one window, answered together.
struct Asked {
    // The members are filled by position in windows(), so their order must match the requests
    // there. A cookie stands for one reply and is read once, in answer().
    xcb_window_t id;
    xcb_get_window_attributes_cookie_t attributes;
    xcb_get_geometry_cookie_t geometry;
    xcb_translate_coordinates_cookie_t origin;
    xcb_get_property_cookie_t net_name, name, pid, transient_for, type, net_state, wm_state, extents;
};

// Public methods lock mutex_ before using the connection; the private helpers expect the lock to
// be held and do not take it.
class X11WindowList final : public WindowList {
public:
    explicit X11WindowList(std::string name) : name_(std::move(name)) {}
    ~X11WindowList() override {
        if (c_ != nullptr) xcb_disconnect(c_);
    }

    // Works in two passes to avoid waiting for each window: the first sends 11 requests per
    // window, the second reads the replies. For 100 windows that is 1100 requests without a wait
    // between them.
    std::expected<std::vector<TopLevelWindow>, std::string> windows() override {
        std::lock_guard lock(mutex_);
        if (auto connected = connect(); !connected) return std::unexpected(connected.error());
        std::vector<xcb_window_t> ids = client_list();
        std::vector<Asked> asked;
        asked.reserve(ids.size());
        for (xcb_window_t w : ids) {
            asked.push_back(Asked{
                w,
                xcb_get_window_attributes(c_, w),
                xcb_get_geometry(c_, w),
                xcb_translate_coordinates(c_, w, root_, 0, 0),
                property(w, atoms_[NetWmName], kMaxTextItems),
                property(w, XCB_ATOM_WM_NAME, kMaxTextItems),
                property(w, atoms_[NetWmPid], 1),
                property(w, XCB_ATOM_WM_TRANSIENT_FOR, 1),
                property(w, atoms_[NetWmWindowType], 64),
                property(w, atoms_[NetWmState], 64),
                property(w, atoms_[WmState], 2),
                property(w, atoms_[NetFrameExtents], 4),
            });
        }
        std::vector<TopLevelWindow> out;
        out.reserve(asked.size());
        for (const Asked& a : asked) {
            if (auto window = answer(a)) out.push_back(std::move(*window));
        }
        // On a broken connection the replies come back null, which answer() takes for vanished
        // windows. Without this check the caller would get a short or empty list instead of an
        // error.
        if (xcb_connection_has_error(c_)) return std::unexpected(lost());
        return out;
    }

    std::optional<WindowIcon> icon(WindowId window) override {
        std::lock_guard lock(mutex_);
        if (!connect()) return std::nullopt;
        // The reply has to stay alive until pick_icon has copied the pixels out.
        PropertyReply p = read(property(static_cast<xcb_window_t>(window), atoms_[NetWmIcon], kMaxIconItems));
        auto items = cardinals(p);
        if (items.empty()) return std::nullopt;
        return pick_icon(items.data(), items.size());
    }

    std::optional<ActiveWindow> active_window() override {
        std::lock_guard lock(mutex_);
        if (!connect()) return std::nullopt;
        xcb_window_t active = 0;
        PropertyReply p = read(property(root_, atoms_[NetActiveWindow], 1));
        // An item of 0 is an answer too: the window manager says that no window is active, and the
        // focus is not asked for.
        if (auto items = cardinals(p); items.size() == 1) {
            active = items[0];
        } else {
            // No window manager says: the window with the input focus, up to its top level.
            auto focus = take(c_, xcb_get_input_focus(c_), &xcb_get_input_focus_reply);
            active = focus ? top_level_of(focus->focus) : 0;
        }
        if (active == 0 || active == root_) return std::nullopt;
        std::uint32_t pid = 0;
        PropertyReply pid_reply = read(property(active, atoms_[NetWmPid], 1));
        // A window that does not publish its process id is still reported, with pid 0.
        if (auto items = cardinals(pid_reply); items.size() == 1) pid = items[0];
        return ActiveWindow{active, pid};
    }

    // Reads the link that Linux keeps for a running process. It takes no lock, since it touches
    // neither the connection nor a member. A process that has ended, or one that may not be
    // inspected, gives nothing.
    std::optional<std::string> executable_path(std::uint32_t pid) override {
        if (pid == 0) return std::nullopt;
        const std::string link = "/proc/" + std::to_string(pid) + "/exe";
        std::string path(4096, '\0');
        const ssize_t n = ::readlink(link.c_str(), path.data(), path.size());
        // readlink neither terminates the text nor reports truncation, so a result that fills the
        // buffer may be cut off and is refused.
        if (n <= 0 || static_cast<std::size_t>(n) >= path.size()) return std::nullopt;
        path.resize(static_cast<std::size_t>(n));
        // An executable replaced on disk since the process started (an upgrade) keeps its name.
        constexpr std::string_view kDeleted = " (deleted)";
        // "/usr/bin/app (deleted)" becomes "/usr/bin/app".
        if (path.ends_with(kDeleted)) path.resize(path.size() - kDeleted.size());
        return path;
    }

private:
    // Drops the connection and returns the message for the caller. With c_ null again, the next
    // connect() starts afresh.
    std::string lost() {
        xcb_disconnect(c_);
        c_ = nullptr;
        return "the connection to the X display was lost";
    }

    // Cheap when the connection is sound. Otherwise it opens a new one and refills root_, atoms_
    // and tool_types_, because atom numbers belong to a server session and may differ after a
    // reconnect.
    std::expected<void, std::string> connect() {
        if (c_ != nullptr && xcb_connection_has_error(c_) == 0) return {};
        if (c_ != nullptr) lost();
        int screen = 0;
        c_ = xcb_connect(name_.empty() ? nullptr : name_.c_str(), &screen);
        // xcb_connect reports failure through the returned object and not by null, and even a
        // failed connection has to be disconnected to free it.
        if (xcb_connection_has_error(c_) != 0) {
            xcb_disconnect(c_);
            c_ = nullptr;
            const char* shown = name_.empty() ? std::getenv("DISPLAY") : name_.c_str();
            return std::unexpected("cannot open the X display \"" + std::string(shown ? shown : "") + "\"");
        }
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c_));
        // The display name may select a screen: ":0.1" gives screen 1, so one step along the list
        // of roots.
        for (int i = 0; i < screen && it.rem > 0; ++i) xcb_screen_next(&it);
        root_ = it.data->root;

        std::array<xcb_intern_atom_cookie_t, AtomCount> named{};
        std::array<xcb_intern_atom_cookie_t, kToolTypes.size()> tools{};
        // Sends all 23 names before reading the first number, so the lookups share their wait.
        for (std::size_t i = 0; i < AtomCount; ++i) named[i] = intern(kAtomNames[i]);
        for (std::size_t i = 0; i < kToolTypes.size(); ++i) tools[i] = intern(kToolTypes[i]);
        for (std::size_t i = 0; i < AtomCount; ++i) atoms_[i] = interned(named[i]);
        tool_types_.clear();
        for (auto cookie : tools) tool_types_.insert(interned(cookie));
        if (xcb_connection_has_error(c_) != 0) return std::unexpected(lost());
        return {};
    }

    xcb_intern_atom_cookie_t intern(std::string_view name) {
        // The 0 tells the server to create a name it does not know yet, so a property that first
        // appears later is found under the same atom.
        return xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(name.size()), name.data());
    }
    xcb_atom_t interned(xcb_intern_atom_cookie_t cookie) {
        auto reply = take(c_, cookie, &xcb_intern_atom_reply);
        return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    }

    xcb_get_property_cookie_t property(xcb_window_t w, xcb_atom_t name, std::uint32_t items) {
        // The first 0 leaves the property in place, and the second reads it from the start. Since
        // the type is left open, readers check the format. The count is an upper limit in 32-bit
        // units, and a shorter property is returned whole.
        return xcb_get_property(c_, 0, w, name, XCB_GET_PROPERTY_TYPE_ANY, 0, items);
    }
    PropertyReply read(xcb_get_property_cookie_t cookie) { return take(c_, cookie, &xcb_get_property_reply); }

    std::vector<xcb_window_t> client_list() {
        PropertyReply p = read(property(root_, atoms_[NetClientList], 1u << 16));
        // A list that exists but is empty is believed; only a missing, unreadable or oddly
        // formatted one leads to the tree below.
        if (p && p->type != XCB_ATOM_NONE && p->format == 32) {
            auto items = cardinals(p);
            return {items.begin(), items.end()};
        }
        // No window manager: the root's children, bottom to top.
        auto tree = take(c_, xcb_query_tree(c_, root_), &xcb_query_tree_reply);
        if (!tree) return {};
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        // The children lie inside the reply, so they are copied before it is freed.
        return {children, children + xcb_query_tree_children_length(tree.get())};
    }

    // Climbs from the focused window, often a child inside an application, to the one directly
    // below the root. Focus values that name no real window give 0, as does a window that
    // disappears on the way.
    xcb_window_t top_level_of(xcb_window_t w) {
        if (w == XCB_NONE || w == XCB_INPUT_FOCUS_POINTER_ROOT || w == root_) return 0;
        // Each step waits for the server, so the climb is bounded to 64 levels.
        for (int depth = 0; depth < 64; ++depth) {
            auto tree = take(c_, xcb_query_tree(c_, w), &xcb_query_tree_reply);
            if (!tree) return 0;
            if (tree->parent == tree->root || tree->parent == XCB_NONE) return w;
            w = tree->parent;
        }
        return 0;
    }

    // The UTF-8 name wins whenever it is present as 8-bit text, even if empty; WM_NAME is only the
    // fallback.
    std::string title_of(const PropertyReply& net_name, const PropertyReply& name) {
        if (net_name && net_name->format == 8 && net_name->type != XCB_ATOM_NONE)
            return core::make_valid_utf8(bytes(net_name));
        if (!name || name->format != 8) return {};
        // STRING is Latin-1; UTF8_STRING and the rare COMPOUND_TEXT are taken as UTF-8.
        if (name->type == XCB_ATOM_STRING) return core::latin1_to_utf8(bytes(name));
        return core::make_valid_utf8(bytes(name));
    }

    // Reads the replies for one window and builds its entry, or returns nothing if the window no
    // longer exists.
    std::optional<TopLevelWindow> answer(const Asked& a) {
        auto attributes = take(c_, a.attributes, &xcb_get_window_attributes_reply);
        auto geometry = take(c_, a.geometry, &xcb_get_geometry_reply);
        auto origin = take(c_, a.origin, &xcb_translate_coordinates_reply);
        // Read before the check for a vanished window, so that its remaining replies are fetched
        // and freed and do not pile up in the connection.
        PropertyReply net_name = read(a.net_name), name = read(a.name), pid = read(a.pid),
                      transient_for = read(a.transient_for), type = read(a.type), net_state = read(a.net_state),
                      wm_state = read(a.wm_state), extents = read(a.extents);
        if (!attributes || !geometry || !origin) return std::nullopt;  // gone meanwhile

        TopLevelWindow out;
        out.id = a.id;
        out.title = title_of(net_name, name);
        // An absent or malformed property has no single item and leaves the field at its default.
        if (auto items = cardinals(pid); items.size() == 1) out.pid = items[0];
        if (auto items = cardinals(transient_for); items.size() == 1) out.owner = items[0];

        // Menus and tooltips that bypass the window manager count as tool windows too.
        out.tool_window = attributes->override_redirect != 0;
        // The first type this program knows decides (the list is in order of preference).
        for (std::uint32_t t : cardinals(type)) {
            // With the types unknown, DIALOG, UTILITY, the first is passed over and DIALOG ends
            // the search, so UTILITY has no effect. Ending there does not clear a flag already set
            // by override_redirect.
            if (tool_types_.contains(t)) {
                out.tool_window = true;
                break;
            }
            if (t == atoms_[NetWmWindowTypeNormal] || t == atoms_[NetWmWindowTypeDialog]) break;
        }

        auto states = cardinals(net_state);
        // Either sign is enough: the hidden state in _NET_WM_STATE or the iconic value in
        // WM_STATE.
        out.iconic = std::find(states.begin(), states.end(), atoms_[NetWmStateHidden]) != states.end();
        auto wm = cardinals(wm_state);
        if (!wm.empty() && wm[0] == kIconicState) out.iconic = true;
        // Mapped by its program: a window manager hides the frame of a window on another
        // workspace, which leaves the window itself mapped (if not viewable).
        out.mapped = attributes->map_state != XCB_MAP_STATE_UNMAPPED || (!wm.empty() && wm[0] == kNormalState);

        // The property lists left, right, top, bottom in that order. The items are unsigned 32-bit
        // numbers, so the sums are made in 64 bits.
        std::int64_t left = 0, right = 0, top = 0, bottom = 0;
        if (auto e = cardinals(extents); e.size() == 4) {
            left = e[0];
            right = e[1];
            top = e[2];
            bottom = e[3];
        }
        const std::int64_t border = geometry->border_width;
        // Moves from the inner corner out past border and frame. An origin of (105, 130) and a
        // size of 800 by 600, with no border, 5 at the left, right and bottom and 30 on top,
        // become position (100, 100) and size 810 by 635.
        out.x = static_cast<std::int32_t>(origin->dst_x - border - left);
        out.y = static_cast<std::int32_t>(origin->dst_y - border - top);
        out.width = static_cast<std::uint32_t>(geometry->width + 2 * border + left + right);
        out.height = static_cast<std::uint32_t>(geometry->height + 2 * border + top + bottom);
        return out;
    }

    // Guards the connection and what connect() fills in.
    std::mutex mutex_;
    std::string name_;
    xcb_connection_t* c_ = nullptr;
    xcb_window_t root_ = 0;
    std::array<xcb_atom_t, AtomCount> atoms_{};
    std::unordered_set<xcb_atom_t> tool_types_;
};

}  // namespace

// The values are a run of entries, each a width, a height and then width times height pixels. The
// entry nearest to 32 by 32 is copied out. Sizes 16, 48 and 64 have distances 16, 16 and 32; the
// tie goes to 48 for its larger area.
std::optional<WindowIcon> pick_icon(const std::uint32_t* values, std::size_t count) {
    std::optional<std::pair<std::size_t, std::size_t>> best;  // offset of the entry, its distance
    std::size_t at = 0;
    while (at + 2 <= count) {
        const std::uint64_t w = values[at], h = values[at + 1];
        const std::uint64_t pixels = w * h;
        // An entry with an impossible size, or one cut off by the read limit, ends the scan,
        // because the next entry could not be located; the best one found before it still counts.
        // The loop condition keeps count - at - 2 from wrapping below zero.
        if (w == 0 || h == 0 || w > 0xFFFF || h > 0xFFFF || pixels > count - at - 2) break;
        const auto off = [](std::uint64_t v) { return v > 32 ? v - 32 : 32 - v; };
        // The side farther from 32 decides, so 24 by 32 has distance 8.
        const std::size_t distance = static_cast<std::size_t>(std::max(off(w), off(h)));
        // Nearer wins; at the same distance the larger one, which shrinks better than the other grows.
        if (!best || distance < best->second ||
            (distance == best->second && std::uint64_t{values[best->first]} * values[best->first + 1] < pixels))
            best = {{at, distance}};
        at += 2 + static_cast<std::size_t>(pixels);
    }
    if (!best) return std::nullopt;
    WindowIcon icon;
    const std::size_t base = best->first;
    icon.width = values[base];
    icon.height = values[base + 1];
    const std::size_t pixels = std::size_t{icon.width} * icon.height;
    // A copy, so the icon does not depend on the caller's buffer.
    icon.argb.assign(values + base + 2, values + base + 2 + pixels);
    return icon;
}

// Does not connect yet; an unreachable display shows up in the first call that needs it.
std::unique_ptr<WindowList> create_window_list(std::string display) {
    return std::make_unique<X11WindowList>(std::move(display));
}

}  // namespace velto::platform::linux::x11
