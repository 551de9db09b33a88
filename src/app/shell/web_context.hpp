#pragma once
// The one web context every view shares, with its persistent data manager and the
// velto:// scheme that serves the embedded page.

#include "app/shell/shell.hpp"

namespace velto::app::shell {

struct WebContext {
    WebKitWebsiteDataManager* data_manager = nullptr;  // both owned by the caller
    WebKitWebContext* context = nullptr;
};

// `shell` answers WebDriver's request for a view when the options allow automation.
WebContext make_web_context(const ShellOptions& options, Shell& shell);

}  // namespace velto::app::shell
