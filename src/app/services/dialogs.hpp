#pragma once
// The page's native dialogs: choosing files or a folder to open, a file name to save,
// a question and a message. Each runs modal to the parent window (which may be null)
// and returns when the user has answered, so it must be called on the UI thread.
//
//   open    {title?, filters? [{name, extensions}], multiple?, directory?, defaultPath?}
//           → a path, a list of paths (multiple), or null when cancelled
//   save    {title?, filters?, defaultPath?, contents?} → a path or null; with contents, the
//           text is written to the chosen path (replacing it whole) before the path is answered
//   ask     {message, title?, kind?, okLabel?, cancelLabel?} → bool (Yes / No)
//   confirm {message, title?, kind?, okLabel?, cancelLabel?} → bool (OK / Cancel)
//   message {message, title?, kind?} → null
// kind is "info", "warning" or "error". Bad arguments are refused before any dialog opens;
// the error is a JSON string.

#include <nlohmann/json.hpp>
#include <string_view>

#include "dispatch/registry.hpp"

extern "C" {
typedef struct _GtkWindow GtkWindow;
}

namespace velto::app::services {

dispatch::Reply dialog_call(std::string_view operation, const nlohmann::json& args, GtkWindow* parent);

}  // namespace velto::app::services
