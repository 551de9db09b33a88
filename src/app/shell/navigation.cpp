/*
 * Builds page addresses under the program's own origin and judges what a view may load, keeping no
 * state. Frame loads are tested by origin, while a link may leave for the desktop only by its
 * scheme and a user gesture.
 */
#include "app/shell/navigation.hpp"

#include "app/shell/shell.hpp"

namespace velto::app::shell {

std::string page_url(std::string_view page) {
    // The start page has one address, the origin plus a slash. "//a.html" loses both slashes below
    // and becomes the origin plus "/a.html".
    if (page.empty() || page == "index.html" || page == "/") return std::string(kOrigin) + "/";
    while (!page.empty() && page.front() == '/') page.remove_prefix(1);
    return std::string(kOrigin) + "/" + std::string(page);
}

bool is_our_origin(std::string_view uri) {
    if (uri.substr(0, kOrigin.size()) != kOrigin) return false;
    uri.remove_prefix(kOrigin.size());
    // A matching prefix is not enough: the origin followed by ".example/" names another host, so
    // the next character must end the host part.
    return uri.empty() || uri.front() == '/' || uri.front() == '?' || uri.front() == '#';
}

namespace {
bool opens_outside(std::string_view uri) {
    return uri.starts_with("https://") || uri.starts_with("http://") || uri.starts_with("mailto:");
}
}  // namespace

NavigationVerdict judge_navigation(NavigationKind kind, std::string_view uri, bool main_frame_document, bool user_gesture) {
    switch (kind) {
        // The address plays no part here: a document that arrives in a subframe is refused even
        // from our own origin.
        case NavigationKind::Response: return {main_frame_document, false};
        case NavigationKind::Navigation:
            if (is_our_origin(uri)) return {true, false};
            return {false, user_gesture && opens_outside(uri)};
        case NavigationKind::NewWindow: return {false, user_gesture && opens_outside(uri)};
    }
    return {};
}

}  // namespace velto::app::shell
