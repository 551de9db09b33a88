#include "shell/navigation.hpp"

#include "shell/shell.hpp"

namespace velto::shell {

namespace {
bool opens_outside(std::string_view uri) {
    return uri.starts_with("https://") || uri.starts_with("http://") || uri.starts_with("mailto:");
}
}  // namespace

NavigationVerdict judge_navigation(NavigationKind kind, std::string_view uri, bool main_frame_document,
                                   bool user_gesture) {
    switch (kind) {
        case NavigationKind::Response:
            return {main_frame_document, false};
        case NavigationKind::Navigation:
            if (is_our_origin(uri)) return {true, false};
            return {false, user_gesture && opens_outside(uri)};
        case NavigationKind::NewWindow:
            return {false, user_gesture && opens_outside(uri)};
    }
    return {};
}

}  // namespace velto::shell
