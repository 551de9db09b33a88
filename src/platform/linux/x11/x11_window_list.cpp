#include "platform/linux/x11/x11_window_list.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_set>

#include "core/text.hpp"
#include "platform/linux/x11/display.hpp"
// Xlib's macros (None, Status…) come last.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace velto::platform::x11 {

namespace {

// Large enough for a window's every icon size up to 512 by 512 and then some; a value
// longer than this is read up to here.
constexpr long kMaxIconItems = 1L << 22;

// A property's value as Xlib returns it, freed when it goes.
struct Property {
    ::Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned char* data = nullptr;

    Property() = default;
    Property(const Property&) = delete;
    Property& operator=(const Property&) = delete;
    ~Property() {
        if (data != nullptr) XFree(data);
    }
    bool present() const { return type != 0 && data != nullptr; }
    // Format-32 items arrive one per long, whatever the size of a long.
    const unsigned long* items() const { return reinterpret_cast<const unsigned long*>(data); }
    std::string_view bytes() const {
        return format == 8 ? std::string_view(reinterpret_cast<const char*>(data), count) : std::string_view();
    }
};

bool read_property(::Display* d, ::Window w, ::Atom name, long max_items, Property& out) {
    unsigned long after = 0;
    const int status =
        XGetWindowProperty(d, w, name, 0, max_items, False, AnyPropertyType, &out.type, &out.format, &out.count, &after, &out.data);
    return status == Success && out.present();
}

std::string latin1_to_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

class X11WindowList final : public WindowList {
public:
    explicit X11WindowList(std::string name) : name_(std::move(name)) {}

    std::expected<std::vector<TopLevelWindow>, std::string> windows() override {
        std::lock_guard lock(mutex_);
        if (auto connected = connect(); !connected) return std::unexpected(connected.error());
        ::Display* d = display_.get();
        ErrorTrap trap(d);
        std::vector<::Window> ids = client_list();
        std::vector<TopLevelWindow> out;
        out.reserve(ids.size());
        for (::Window w : ids) {
            if (auto window = read_window(w)) out.push_back(std::move(*window));
        }
        return out;
    }

    std::optional<WindowIcon> icon(WindowId window) override {
        std::lock_guard lock(mutex_);
        if (!connect()) return std::nullopt;
        ErrorTrap trap(display_.get());
        Property p;
        if (!read_property(display_.get(), static_cast<::Window>(window), atom("_NET_WM_ICON"), kMaxIconItems, p) ||
            p.format != 32)
            return std::nullopt;
        return pick_icon(p.items(), p.count);
    }

    std::optional<ActiveWindow> active_window() override {
        std::lock_guard lock(mutex_);
        if (!connect()) return std::nullopt;
        ::Display* d = display_.get();
        ErrorTrap trap(d);
        ::Window active = 0;
        Property p;
        if (read_property(d, display_.root(), atom("_NET_ACTIVE_WINDOW"), 1, p) && p.format == 32 && p.count == 1) {
            active = p.items()[0];
        } else {
            // No window manager says: the window with the input focus, up to its top level.
            ::Window focus = 0;
            int revert = 0;
            XGetInputFocus(d, &focus, &revert);
            active = top_level_of(focus);
        }
        if (active == 0 || active == display_.root()) return std::nullopt;
        return ActiveWindow{active, pid_of(active)};
    }

    std::optional<std::string> executable_path(std::uint32_t pid) override {
        if (pid == 0) return std::nullopt;
        const std::string link = "/proc/" + std::to_string(pid) + "/exe";
        std::string path(4096, '\0');
        const ssize_t n = ::readlink(link.c_str(), path.data(), path.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= path.size()) return std::nullopt;
        path.resize(static_cast<std::size_t>(n));
        // An executable replaced on disk since the process started (an upgrade) still has its name.
        constexpr std::string_view kDeleted = " (deleted)";
        if (path.ends_with(kDeleted)) path.resize(path.size() - kDeleted.size());
        return path;
    }

private:
    std::expected<void, std::string> connect() {
        if (display_) return {};
        auto opened = Display::open(name_);
        if (!opened) return std::unexpected(opened.error());
        display_ = std::move(*opened);
        atoms_ = std::make_unique<AtomCache>(display_.get());
        const std::array<std::string_view, 10> tool_types = {
            "_NET_WM_WINDOW_TYPE_UTILITY", "_NET_WM_WINDOW_TYPE_TOOLBAR",       "_NET_WM_WINDOW_TYPE_MENU",
            "_NET_WM_WINDOW_TYPE_DOCK",    "_NET_WM_WINDOW_TYPE_DESKTOP",       "_NET_WM_WINDOW_TYPE_SPLASH",
            "_NET_WM_WINDOW_TYPE_TOOLTIP", "_NET_WM_WINDOW_TYPE_NOTIFICATION", "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU",
            "_NET_WM_WINDOW_TYPE_POPUP_MENU"};
        tool_types_.clear();
        for (std::string_view t : tool_types) tool_types_.insert(atom(t));
        return {};
    }

    ::Atom atom(std::string_view name) { return atoms_->get(name); }

    std::vector<::Window> client_list() {
        ::Display* d = display_.get();
        Property p;
        if (read_property(d, display_.root(), atom("_NET_CLIENT_LIST"), 1L << 16, p) && p.format == 32)
            return {p.items(), p.items() + p.count};
        // No window manager: the root's children, bottom to top.
        ::Window root = 0, parent = 0;
        ::Window* children = nullptr;
        unsigned int n = 0;
        if (XQueryTree(d, display_.root(), &root, &parent, &children, &n) == 0) return {};
        std::vector<::Window> out(children, children + n);
        if (children != nullptr) XFree(children);
        return out;
    }

    ::Window top_level_of(::Window w) {
        ::Display* d = display_.get();
        if (w == 0 || w == PointerRoot || w == display_.root()) return 0;
        for (int depth = 0; depth < 64; ++depth) {
            ::Window root = 0, parent = 0;
            ::Window* children = nullptr;
            unsigned int n = 0;
            if (XQueryTree(d, w, &root, &parent, &children, &n) == 0) return 0;
            if (children != nullptr) XFree(children);
            if (parent == root || parent == 0) return w;
            w = parent;
        }
        return 0;
    }

    std::uint32_t pid_of(::Window w) {
        Property p;
        if (read_property(display_.get(), w, atom("_NET_WM_PID"), 1, p) && p.format == 32 && p.count == 1)
            return static_cast<std::uint32_t>(p.items()[0]);
        return 0;
    }

    std::string title_of(::Window w, const std::unordered_set<::Atom>& present) {
        ::Display* d = display_.get();
        if (const ::Atom net_name = atom("_NET_WM_NAME"); present.contains(net_name)) {
            Property p;
            if (read_property(d, w, net_name, 1L << 16, p) && p.format == 8) return make_valid_utf8(p.bytes());
        }
        if (!present.contains(XA_WM_NAME)) return {};
        Property p;
        if (!read_property(d, w, XA_WM_NAME, 1L << 16, p) || p.format != 8) return {};
        if (p.type == atom("UTF8_STRING")) return make_valid_utf8(p.bytes());
        if (p.type == XA_STRING) return latin1_to_utf8(p.bytes());
        // COMPOUND_TEXT and the like: Xlib converts them.
        XTextProperty text{p.data, p.type, p.format, p.count};
        char** list = nullptr;
        int n = 0;
        std::string out;
        if (Xutf8TextPropertyToTextList(d, &text, &list, &n) >= Success && n > 0 && list != nullptr) out = list[0];
        if (list != nullptr) XFreeStringList(list);
        return make_valid_utf8(out);
    }

    std::optional<TopLevelWindow> read_window(::Window w) {
        ::Display* d = display_.get();
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(d, w, &attributes) == 0) return std::nullopt;  // gone
        std::unordered_set<::Atom> present;
        {
            int n = 0;
            ::Atom* atoms = XListProperties(d, w, &n);
            if (atoms != nullptr) {
                present.insert(atoms, atoms + n);
                XFree(atoms);
            }
        }
        TopLevelWindow out;
        out.id = w;
        out.viewable = attributes.map_state == IsViewable;
        out.title = title_of(w, present);
        if (present.contains(atom("_NET_WM_PID"))) out.pid = pid_of(w);
        if (present.contains(XA_WM_TRANSIENT_FOR)) {
            Property p;
            if (read_property(d, w, XA_WM_TRANSIENT_FOR, 1, p) && p.format == 32 && p.count == 1) out.owner = p.items()[0];
        }
        // Menus and tooltips that bypass the window manager count as tool windows too.
        out.tool_window = attributes.override_redirect != False;
        if (const ::Atom type = atom("_NET_WM_WINDOW_TYPE"); present.contains(type)) {
            Property p;
            if (read_property(d, w, type, 64, p) && p.format == 32) {
                // The first type this program knows decides (the list is in order of preference).
                const ::Atom normal = atom("_NET_WM_WINDOW_TYPE_NORMAL"), dialog = atom("_NET_WM_WINDOW_TYPE_DIALOG");
                for (unsigned long i = 0; i < p.count; ++i) {
                    const ::Atom t = p.items()[i];
                    if (tool_types_.contains(t)) {
                        out.tool_window = true;
                        break;
                    }
                    if (t == normal || t == dialog) break;
                }
            }
        }
        if (const ::Atom state = atom("_NET_WM_STATE"); present.contains(state)) {
            Property p;
            if (read_property(d, w, state, 64, p) && p.format == 32) {
                const ::Atom hidden = atom("_NET_WM_STATE_HIDDEN");
                out.iconic = std::find(p.items(), p.items() + p.count, hidden) != p.items() + p.count;
            }
        }
        if (const ::Atom wm_state = atom("WM_STATE"); !out.iconic && present.contains(wm_state)) {
            Property p;
            if (read_property(d, w, wm_state, 2, p) && p.format == 32 && p.count >= 1) out.iconic = p.items()[0] == IconicState;
        }
        // The client's origin on the root, then the frame around it.
        int root_x = 0, root_y = 0;
        ::Window child = 0;
        if (XTranslateCoordinates(d, w, display_.root(), 0, 0, &root_x, &root_y, &child) == 0) return std::nullopt;
        long left = 0, right = 0, top = 0, bottom = 0;
        if (const ::Atom extents = atom("_NET_FRAME_EXTENTS"); present.contains(extents)) {
            Property p;
            if (read_property(d, w, extents, 4, p) && p.format == 32 && p.count == 4) {
                left = static_cast<long>(p.items()[0]);
                right = static_cast<long>(p.items()[1]);
                top = static_cast<long>(p.items()[2]);
                bottom = static_cast<long>(p.items()[3]);
            }
        }
        const long border = attributes.border_width;
        out.x = static_cast<std::int32_t>(root_x - border - left);
        out.y = static_cast<std::int32_t>(root_y - border - top);
        out.width = static_cast<std::uint32_t>(attributes.width + 2 * border + left + right);
        out.height = static_cast<std::uint32_t>(attributes.height + 2 * border + top + bottom);
        return out;
    }

    std::mutex mutex_;
    std::string name_;
    Display display_;
    std::unique_ptr<AtomCache> atoms_;
    std::unordered_set<::Atom> tool_types_;
};

}  // namespace

std::optional<WindowIcon> pick_icon(const unsigned long* values, std::size_t count) {
    std::optional<std::pair<std::size_t, std::size_t>> best;  // offset of the entry, its distance
    std::size_t at = 0;
    while (at + 2 <= count) {
        // Items are 32-bit values even where a long is wider.
        const std::uint64_t w = values[at] & 0xFFFFFFFFu, h = values[at + 1] & 0xFFFFFFFFu;
        const std::uint64_t pixels = w * h;
        if (w == 0 || h == 0 || w > 0xFFFF || h > 0xFFFF || pixels > count - at - 2) break;
        const auto off = [](std::uint64_t v) { return v > 32 ? v - 32 : 32 - v; };
        const std::size_t distance = static_cast<std::size_t>(std::max(off(w), off(h)));
        // Nearer wins; at the same distance the larger one, which shrinks better than the other grows.
        if (!best || distance < best->second ||
            (distance == best->second &&
             (values[best->first] & 0xFFFFFFFFu) * (values[best->first + 1] & 0xFFFFFFFFu) < pixels))
            best = {{at, distance}};
        at += 2 + static_cast<std::size_t>(pixels);
    }
    if (!best) return std::nullopt;
    WindowIcon icon;
    const std::size_t base = best->first;
    icon.width = static_cast<std::uint32_t>(values[base] & 0xFFFFFFFFu);
    icon.height = static_cast<std::uint32_t>(values[base + 1] & 0xFFFFFFFFu);
    const std::size_t pixels = std::size_t{icon.width} * icon.height;
    icon.argb.reserve(pixels);
    for (std::size_t i = 0; i < pixels; ++i) icon.argb.push_back(static_cast<std::uint32_t>(values[base + 2 + i]));
    return icon;
}

std::unique_ptr<WindowList> create_window_list(std::string display) {
    return std::make_unique<X11WindowList>(std::move(display));
}

}  // namespace velto::platform::x11
