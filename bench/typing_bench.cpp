// Typing 1,000 characters into a GTK entry on a private X server: whole through one paste,
// per character through the clipboard, and xdotool's key-by-key typing of the same text
// in the same run, then 10 runs per character with every core busy. Prints each time and
// whether every character arrived in order.
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "busy_cores.hpp"
#include "entry_helper.hpp"
#include "input/text/text_input.hpp"
#include "platform/linux/x11/process.hpp"
#include "platform/linux/x11/x11_clipboard.hpp"
#include "platform/linux/x11/xtest_keyboard.hpp"
#include "private_desktop.hpp"

namespace {

using Clock = std::chrono::steady_clock;

void report(const char* what, Clock::duration took, bool whole) {
    std::printf("%-44s %9.1f ms   %s\n", what, std::chrono::duration<double, std::milli>(took).count(),
                whole ? "all 1000 characters arrived in order" : "characters missing or out of order");
}

// Until the entry holds the text (or 60 s pass).
bool arrived(velto::test::EntryHelper& entry, const std::string& text) {
    return entry.wait_for(text, std::chrono::seconds(60)) == text;
}

// Types the text one character at a time (1 ms pause) into the emptied entry; answers how
// long it took and whether all of it arrived in order.
std::pair<Clock::duration, bool> per_character(velto::test::EntryHelper& entry,
                                               const velto::input::text::TextDevices& devices, const std::string& text) {
    entry.set("");
    velto::input::text::KeyboardTextParameters p;
    p.text = text;
    p.speed_type = "linear";
    p.custom_delay = 1;
    auto start = Clock::now();
    bool ok = velto::input::text::execute_text_input(p, devices).has_value() && arrived(entry, text);
    return {Clock::now() - start, ok};
}

}  // namespace

int main() {
    velto::test::PrivateDesktop desktop;
    velto::platform::linux::x11::init_threads();
    auto clipboard = velto::platform::linux::x11::X11Clipboard::open();
    if (!clipboard) {
        std::fprintf(stderr, "no clipboard: %s\n", clipboard.error().c_str());
        return 1;
    }
    auto keyboard = velto::platform::linux::x11::create_xtest_keyboard();
    velto::input::text::TextDevices devices{keyboard.get(), clipboard->get(), {}, {}};
    const std::string text = velto::test::mixed_characters(1000);
    velto::test::EntryHelper entry(VELTO_ENTRY_HELPER);

    {
        velto::input::text::KeyboardTextParameters p;
        p.text = text;
        auto start = Clock::now();
        bool ok = velto::input::text::execute_text_input(p, devices).has_value() && arrived(entry, text);
        report("velto, whole text (one paste)", Clock::now() - start, ok);
    }
    {
        auto [took, ok] = per_character(entry, devices, text);
        report("velto, per character (linear, 1 ms pause)", took, ok);
    }
    {
        constexpr int kRuns = 10;
        int whole = 0;
        velto::test::BusyCores busy;
        std::printf("per character with %zu busy loops, %d runs:\n", busy.count(), kRuns);
        for (int run = 1; run <= kRuns; ++run) {
            auto [took, ok] = per_character(entry, devices, text);
            const std::string label = "  run " + std::to_string(run) + " under load";
            report(label.c_str(), took, ok);
            if (ok) ++whole;
            else
                std::printf("  the entry holds %zu characters of the %zu typed\n",
                            velto::input::text::utf8_characters(entry.text()).size(),
                            velto::input::text::utf8_characters(text).size());
        }
        std::printf("per character under load: %d of %d runs whole and in order\n", whole, kRuns);
    }
    {
        entry.set("");
        auto start = Clock::now();
        pid_t pid = ::fork();
        if (pid == 0) {
            ::execlp("xdotool", "xdotool", "type", "--delay", "0", text.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        // Its time ends when it does: what has not arrived 5 s later never will.
        const auto took = Clock::now() - start;
        const std::string got = entry.wait_for(text, std::chrono::seconds(5));
        report("xdotool type --delay 0 (key by key)", took, WIFEXITED(status) && WEXITSTATUS(status) == 0 && got == text);
        if (got != text) {
            std::printf("  the entry holds %zu characters of the %zu typed\n",
                        velto::input::text::utf8_characters(got).size(), velto::input::text::utf8_characters(text).size());
        }
    }
    return 0;
}
