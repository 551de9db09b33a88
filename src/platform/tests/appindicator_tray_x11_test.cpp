// The real tray under a private Xvfb and a private session bus that has no tray host on it,
// as on a build machine: creating must succeed, the icon file must hold the picture, and
// clicks that reach the indicator (menu items, the host's SecondaryActivate call) must
// arrive as the right events.
#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <cstring>
#include <functional>
#include <optional>

#include "platform/linux/appindicator_tray.hpp"
#include "private_desktop.hpp"

namespace fs = std::filesystem;
using namespace velto::platform;
using Clock = std::chrono::steady_clock;

namespace {

// A session bus of our own, so the indicator has a bus to export itself on, but nothing
// on it that would show the icon.
class PrivateBus {
public:
    // Starts dbus-daemon in a child and learns its address through a pipe: the write end becomes
    // the child's descriptor 3, where --print-address=3 makes the daemon write one line. The
    // address ends up in DBUS_SESSION_BUS_ADDRESS, so construct this before anything opens the
    // session bus.
    explicit PrivateBus(const fs::path& dir) {
        int fds[2];
        // Close-on-exec keeps the daemon from inheriting the read end.
        if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        std::string address = "--address=unix:path=" + (dir / "bus").string();
        pid_ = ::fork();
        // The child asks for SIGTERM on its parent's death, so an aborted test leaves no daemon
        // behind. execlp returns only when it fails, and the child then exits with 127.
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            int devnull = ::open("/dev/null", O_RDWR);
            ::dup2(devnull, 1);
            ::dup2(devnull, 2);
            ::dup2(fds[1], 3);
            ::execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--nopidfile", address.c_str(),
                     "--print-address=3", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        std::string line;
        // One deadline covers the whole line, not each byte: if the first byte takes 3 seconds,
        // the next poll waits at most 17.
        auto deadline = Clock::now() + std::chrono::seconds(20);
        while (line.empty() || line.back() != '\n') {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            pollfd p{fds[0], POLLIN, 0};
            if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0) break;
            char c;
            // Reads 0 once no process holds the write end, as when the daemon could not be
            // executed. That works because the parent closed its own copy above; otherwise the
            // loop would sit out the deadline.
            if (::read(fds[0], &c, 1) != 1) break;
            line.push_back(c);
        }
        ::close(fds[0]);
        if (line.empty() || line.back() != '\n') throw std::runtime_error("dbus-daemon did not start");
        line.pop_back();
        ::setenv("DBUS_SESSION_BUS_ADDRESS", line.c_str(), 1);
    }
    ~PrivateBus() {
        // kill() with -1, the initial value of pid_, would signal every process this user may
        // signal. The wait after it reaps the daemon.
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }

private:
    pid_t pid_ = -1;
};

// The desktop and the bus are shared by the whole suite, because GTK is initialised once per
// process and GDBus keeps one shared session connection.
class TrayTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        desktop_ = new velto::test::PrivateDesktop();
        // The desktop comes first, since the bus puts its socket in the desktop's run folder, and
        // GTK starts last, when the bus address is already in the environment.
        bus_ = new PrivateBus(desktop_->folder("run"));
        ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    }
    static void TearDownTestSuite() {
        // Reverse order of the set-up: the daemon stops before the desktop that provides its
        // socket folder goes.
        delete bus_;
        delete desktop_;
    }
    static velto::test::PrivateDesktop* desktop_;
    static PrivateBus* bus_;
};
velto::test::PrivateDesktop* TrayTest::desktop_ = nullptr;
PrivateBus* TrayTest::bus_ = nullptr;

// A picture that shows up misplaced rows and lost colour. Red runs modulo 251, which is no
// multiple of the width, so rows differ: row 0 starts at 0, row 1 at 32, row 8 at 256 % 251 = 5.
// Every third pixel is fully transparent yet keeps its colour, which must survive the file too.
RgbaImage test_icon() {
    RgbaImage icon{32, 32, std::vector<std::uint8_t>(32 * 32 * 4)};
    for (int i = 0; i < 32 * 32; ++i) {
        icon.pixels[i * 4 + 0] = static_cast<std::uint8_t>(i % 251);
        icon.pixels[i * 4 + 1] = 0x40;
        icon.pixels[i * 4 + 2] = 0xa0;
        icon.pixels[i * 4 + 3] = static_cast<std::uint8_t>((i % 3) ? 0xff : 0x00);
    }
    return icon;
}

// Options with a menu of three items whose clicks are recorded by id.
struct Recorder {
    std::vector<std::string> calls;
    TrayOptions options(std::optional<RgbaImage> icon) {
        TrayOptions o;
        o.id = "velto-tray";
        o.tooltip = "Velto";
        o.icon = std::move(icon);
        o.menu = {{"open", "Ouvrir"}, {"toggle", "Afficher / masquer l\u2019overlay"}, {"quit", "_Quitter"}};
        // Captures this, so the recorder must stay in place and outlive the tray; the tests
        // declare it first.
        o.on_menu_click = [this](const std::string& id) { calls.push_back(id); };
        o.secondary_activate_item = "open";
        return o;
    }
};

// Runs the default main context until done() holds, or answers false after the given seconds. The
// callbacks waited for are dispatched by these iterations, so a plain sleep would never see them.
// Iterations do not block, and the 2 ms pause keeps the loop from spinning at full speed.
bool spin_until(const std::function<bool()>& done, int seconds = 10) {
    auto deadline = Clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (Clock::now() > deadline) return false;
        g_main_context_iteration(nullptr, FALSE);
        if (!done()) g_usleep(2000);
    }
    return true;
}

std::vector<GtkWidget*> items_of(GtkWidget* menu) {
    std::vector<GtkWidget*> out;
    GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
    for (GList* c = children; c; c = c->next) out.push_back(GTK_WIDGET(c->data));
    // Only the list is ours to free; the widgets still belong to the menu and are valid as long as
    // it is.
    g_list_free(children);
    return out;
}


TEST_F(TrayTest, CreatesWithoutATrayHostAndWritesTheIconOnce) {
    Recorder rec;
    auto tray = create_tray(rec.options(test_icon()));
    ASSERT_TRUE(tray.has_value()) << tray.error();
    EXPECT_EQ((*tray)->id(), "velto-tray");

    AppIndicator* indicator = linux::tray::indicator_of(**tray);
    ASSERT_NE(indicator, nullptr);
    EXPECT_STREQ(app_indicator_get_id(indicator), "velto-tray");
    EXPECT_STREQ(app_indicator_get_title(indicator), "Velto");
    EXPECT_EQ(app_indicator_get_status(indicator), APP_INDICATOR_STATUS_ACTIVE);

    const fs::path file = desktop_->folder("cache") / "com.velto.app" / "velto-tray.png";
    EXPECT_EQ(linux::tray_icon_folder(), file.parent_path());
    EXPECT_STREQ(app_indicator_get_icon_theme_path(indicator), file.parent_path().c_str());
    EXPECT_STREQ(app_indicator_get_icon(indicator), "velto-tray");
    GError* error = nullptr;
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(file.c_str(), &error);
    ASSERT_NE(pixbuf, nullptr) << (error ? error->message : "");
    ASSERT_EQ(gdk_pixbuf_get_width(pixbuf), 32);
    ASSERT_EQ(gdk_pixbuf_get_n_channels(pixbuf), 4);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const guchar* px = gdk_pixbuf_read_pixels(pixbuf);
    const RgbaImage icon = test_icon();
    // Compared row by row, because the pixbuf's stride may be larger than the 128 bytes of a row.
    for (int y = 0; y < 32; ++y)
        ASSERT_EQ(std::memcmp(px + y * stride, icon.pixels.data() + y * 32 * 4, 32 * 4), 0) << "row " << y;
    g_object_unref(pixbuf);

    // The same picture on the next start leaves the file alone.
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    // Destroys the first tray, leaving a null pointer in the expected, so that the second creation
    // with the same id resembles a fresh start.
    tray->reset();
    auto again = create_tray(rec.options(test_icon()));
    ASSERT_TRUE(again.has_value()) << again.error();
    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    // A file replaced by a new one would normally change the inode, and one rewritten in place the
    // modification time; both must stay as they were.
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
    EXPECT_TRUE(rec.calls.empty());
}

// The indicator's own search of GTK's icon path for its folder reads past the end of the list
// unless the folder is in it, which can crash under a sanitizer's allocator: the folder is in
// the path from the start, once, and stays once after the indicator's own look.
TEST_F(TrayTest, TheIconFolderIsInGtksIconPathOnceFromTheStart) {
    // Counts the entries equal to the icon folder. GTK hands out a copy of its path, freed here on
    // each call.
    const auto occurrences = [] {
        gchar** path = nullptr;
        gint count = 0;
        gtk_icon_theme_get_search_path(gtk_icon_theme_get_default(), &path, &count);
        int found = 0;
        for (gint i = 0; i < count; ++i) found += linux::tray_icon_folder() == path[i] ? 1 : 0;
        g_strfreev(path);
        return found;
    };
    Recorder rec;
    auto tray = create_tray(rec.options(test_icon()));
    ASSERT_TRUE(tray.has_value()) << tray.error();
    EXPECT_EQ(occurrences(), 1);
    // The indicator's own updates run from the main loop.
    while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
    EXPECT_EQ(occurrences(), 1);
}

TEST_F(TrayTest, TheMenuHoldsItsItemsInOrderWithPlainLabelsAndReportsClicksById) {
    Recorder rec;
    auto tray = create_tray(rec.options(std::nullopt));
    ASSERT_TRUE(tray.has_value()) << tray.error();
    GtkWidget* menu = linux::tray::menu_of(**tray);
    ASSERT_NE(menu, nullptr);
    auto items = items_of(menu);
    ASSERT_EQ(items.size(), 3u);
    std::vector<std::string> labels;
    for (GtkWidget* item : items) {
        labels.push_back(gtk_menu_item_get_label(GTK_MENU_ITEM(item)));
        // With underlines off, the underscore of "_Quitter" is shown as written instead of marking
        // a mnemonic.
        EXPECT_FALSE(gtk_menu_item_get_use_underline(GTK_MENU_ITEM(item)));
        EXPECT_TRUE(gtk_widget_get_sensitive(item));
        EXPECT_TRUE(gtk_widget_get_visible(item));
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"Ouvrir", "Afficher / masquer l\xE2\x80\x99overlay", "_Quitter"}));

    AppIndicator* indicator = linux::tray::indicator_of(**tray);
    EXPECT_EQ(app_indicator_get_secondary_activate_target(indicator), items[0]) << "the item named for the middle click";

    // Activated last item first, so the recorded ids must come from the items clicked and not from
    // a fixed sequence.
    gtk_menu_item_activate(GTK_MENU_ITEM(items[2]));
    gtk_menu_item_activate(GTK_MENU_ITEM(items[1]));
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"quit", "toggle"}));
}

TEST_F(TrayTest, TheHostsSecondaryActivationClicksTheItemNamedForIt) {
    std::vector<std::string> events;
    TrayOptions options;
    options.id = "velto-secondary-test";
    options.tooltip = "Velto";
    options.menu = {{"first", "First"}, {"second", "Second"}};
    options.on_menu_click = [&](const std::string& id) { events.push_back("menu:" + id); };
    options.secondary_activate_item = "second";

    // Copied before options is moved into the real tray below. An id that matches no menu item
    // must make creation fail, not leave the middle click dead.
    TrayOptions wrong = options;
    wrong.secondary_activate_item = "third";
    auto refused = create_tray(std::move(wrong));
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), "The tray menu has no item third for the secondary activation");

    auto tray = create_tray(std::move(options));
    ASSERT_TRUE(tray.has_value()) << tray.error();

    // Find the item the indicator exported on the bus, then call it as a tray host would.
    GDBusConnection* own = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    ASSERT_NE(own, nullptr);
    const std::string self = g_dbus_connection_get_unique_name(own);
    // A second connection plays the tray host, so the calls travel through the daemon as another
    // program's would. The message-bus flag makes it register there and get a name of its own.
    GDBusConnection* host = g_dbus_connection_new_for_address_sync(
        std::getenv("DBUS_SESSION_BUS_ADDRESS"),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    ASSERT_NE(host, nullptr);

    struct Call {
        bool done = false;
        std::string result;
    };
    // Makes one call from the host and runs the main loop until the answer is in, since the same
    // thread has to serve the request. Gives the reply's string, an empty string for a reply of
    // another type, or text starting with "error: ".
    auto call = [&](const char* path, const char* iface, const char* method, GVariant* params) {
        Call c;
        g_dbus_connection_call(
            host, self.c_str(), path, iface, method, params, nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
            [](GObject* source, GAsyncResult* res, gpointer data) {
                auto* c = static_cast<Call*>(data);
                GError* error = nullptr;
                GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), res, &error);
                if (reply) {
                    if (g_variant_is_of_type(reply, G_VARIANT_TYPE("(s)"))) {
                        const char* text = nullptr;
                        g_variant_get(reply, "(&s)", &text);
                        // The "&s" format only borrows the text from the reply, so it is copied
                        // before the reply is released.
                        c->result = text;
                    }
                    g_variant_unref(reply);
                } else {
                    c->result = std::string("error: ") + error->message;
                    g_error_free(error);
                }
                c->done = true;
            },
            &c);
        // The call itself gives up after 5000 ms, well inside the 10 seconds waited here, so the
        // callback is done with the local c before this returns.
        EXPECT_TRUE(spin_until([&] { return c.done; }));
        return c.result;
    };
    std::string item_path;
    // Repeated because the item may not be exported yet. An error text or an empty reply does not
    // parse as introspection XML, gives no node and leads to another try; the first child node's
    // name completes the path.
    ASSERT_TRUE(spin_until([&] {
        std::string xml =
            call("/org/ayatana/NotificationItem", "org.freedesktop.DBus.Introspectable", "Introspect", nullptr);
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(xml.c_str(), nullptr);
        if (node && node->nodes && node->nodes[0])
            item_path = std::string("/org/ayatana/NotificationItem/") + node->nodes[0]->path;
        if (node) g_dbus_node_info_unref(node);
        return !item_path.empty();
    }));

    std::string r =
        call(item_path.c_str(), "org.kde.StatusNotifierItem", "SecondaryActivate", g_variant_new("(ii)", 10, 10));
    // rfind from position 0 matches only at the start. A successful activation carries no string,
    // so r is then empty.
    EXPECT_EQ(r.rfind("error", 0), std::string::npos) << r;
    // Waits for the click separately, as the reply may arrive before it.
    ASSERT_TRUE(spin_until([&] { return !events.empty(); }));
    // A menu click through the menu itself, for contrast.
    gtk_menu_item_activate(GTK_MENU_ITEM(items_of(linux::tray::menu_of(**tray))[0]));
    EXPECT_EQ(events, (std::vector<std::string>{"menu:second", "menu:first"}));

    g_object_unref(host);
    g_object_unref(own);
}

}  // namespace
