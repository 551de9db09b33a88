#pragma once
// For tests against a real display: a private Xvfb started for the test process, private
// HOME and XDG folders, GTK initialised once, and waiting on the main loop with a deadline.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "private_desktop.hpp"

namespace velto::test {

class X11Session {
public:
    // Starts Xvfb and GTK on first use; both live until the process ends.
    static X11Session& get();
    const PrivateDesktop& desktop() const { return desktop_; }

private:
    X11Session();
    PrivateDesktop desktop_;  // first: the display and folders exist before GTK starts
};

// Runs the main loop until cond() holds or the deadline passes; true when it held.
bool run_until(const std::function<bool()>& cond, std::chrono::milliseconds deadline = std::chrono::seconds(20));

struct ScriptResult {
    std::optional<std::string> json;  // the value as JSON text
    std::string error;                // a JavaScript exception or a WebKit error
};
// Runs `body` as the body of an async function in the view's page and waits for its result.
ScriptResult call_js(WebKitWebView* view, const std::string& body,
                     std::chrono::milliseconds deadline = std::chrono::seconds(20));

// Waits until the view finished loading a page of our origin.
bool wait_loaded(WebKitWebView* view, std::chrono::milliseconds deadline = std::chrono::seconds(30));

}  // namespace velto::test
