#pragma once
// What a view may load: only our own origin, only in its top frame, never a new window.
// A link the user followed to the web or to mail opens in the desktop's default program.

#include <string_view>

namespace velto::app::shell {

enum class NavigationKind {
    Navigation,  // a frame is about to load an address
    NewWindow,   // the page asked for a new window (target=_blank, window.open)
    Response,    // a frame's document arrived
};

struct NavigationVerdict {
    bool allow = false;
    bool open_outside = false;  // hand the address to the default browser or mail program
};

NavigationVerdict judge_navigation(NavigationKind kind, std::string_view uri, bool main_frame_document, bool user_gesture);

}  // namespace velto::app::shell
