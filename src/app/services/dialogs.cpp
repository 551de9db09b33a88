/*
 * Runs the page's message, question and file dialogs with GTK and turns the user's answer into a
 * command reply. dialog_call picks the operation; arguments are read and checked before a widget
 * is made, so a bad argument returns an error without showing anything. Message and chooser
 * dialogs then share run_modal, which blocks until there is an answer and hands the response to a
 * callback while the dialog can still be read. Paths cross between UTF-8, used in JSON, and GLib's
 * filename encoding, used on disk. A save given contents also writes the chosen file before
 * replying.
 */
#include "app/services/dialogs.hpp"

#include <gtk/gtk.h>

#include <cctype>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <fmt/core.h>

#include "core/files.hpp"

namespace velto::app::services {

namespace fs = std::filesystem;
using nlohmann::json;
using nlohmann::ordered_json;

namespace {

std::unexpected<ordered_json> fail(std::string text) { return std::unexpected(ordered_json(std::move(text))); }

template <class T>
using Read = std::expected<T, std::string>;

// Absent and null both mean "not given".
const json* member(const json& args, const char* key) {
    // Arguments that are not an object count as having no members: "open" then runs with its
    // defaults, while "message" fails for its missing text.
    if (!args.is_object()) return nullptr;
    auto it = args.find(key);
    if (it == args.end() || it->is_null()) return nullptr;
    return &*it;
}

// The result has two layers to test: an error for a value of the wrong type, and an empty optional
// for one not given. An empty string counts as given.
Read<std::optional<std::string>> optional_text(const json& args, const char* key) {
    const json* v = member(args, key);
    if (!v) return std::nullopt;
    if (!v->is_string())
        return std::unexpected(fmt::format("Invalid dialog argument `{}`: expected a text, got {}", key, v->type_name()));
    return v->get<std::string>();
}

Read<bool> optional_flag(const json& args, const char* key) {
    const json* v = member(args, key);
    if (!v) return false;
    if (!v->is_boolean())
        return std::unexpected(fmt::format("Invalid dialog argument `{}`: expected a boolean, got {}", key, v->type_name()));
    return v->get<bool>();
}

struct Filter {
    std::string name;
    std::vector<std::string> extensions;
};

// One malformed filter rejects the whole list, so the user never sees a partial choice. Filters
// and extensions keep the page's order.
Read<std::vector<Filter>> read_filters(const json& args) {
    std::vector<Filter> out;
    const json* v = member(args, "filters");
    if (!v) return out;
    if (!v->is_array())
        return std::unexpected(fmt::format("Invalid dialog argument `filters`: expected a list, got {}", v->type_name()));
    for (const auto& f : *v) {
        // The order of the tests matters: the const operator[] of the JSON library must not be
        // used with a missing key, so contains() comes before each access.
        if (!f.is_object() || !f.contains("name") || !f["name"].is_string() || !f.contains("extensions") ||
            !f["extensions"].is_array())
            return std::unexpected(
                std::string("Invalid dialog argument `filters`: each filter needs a text `name` and a list `extensions`"));
        Filter filter{f["name"].get<std::string>(), {}};
        for (const auto& e : f["extensions"]) {
            if (!e.is_string())
                return std::unexpected(std::string("Invalid dialog argument `filters`: extensions must be texts"));
            filter.extensions.push_back(e.get<std::string>());
        }
        out.push_back(std::move(filter));
    }
    return out;
}

Read<GtkMessageType> read_kind(const json& args, GtkMessageType fallback) {
    auto kind = optional_text(args, "kind");
    if (!kind) return std::unexpected(kind.error());
    if (!*kind) return fallback;
    if (**kind == "info") return GTK_MESSAGE_INFO;
    if (**kind == "warning") return GTK_MESSAGE_WARNING;
    if (**kind == "error") return GTK_MESSAGE_ERROR;
    return std::unexpected(fmt::format("Invalid dialog kind: {} (expected info, warning or error)", **kind));
}

// Shell-style patterns are case-sensitive; users expect "PNG" files under a "png" filter.
std::string caseless_pattern(std::string ext) {
    while (!ext.empty() && ext.front() == '.') ext.erase(0, 1);
    // With the leading dots gone, "", "." and "*" all end here and match every file, including
    // names without an extension.
    if (ext.empty() || ext == "*") return "*";
    std::string out = "*.";
    for (char c : ext) {
        // The cast is needed because plain char may be negative, which std::isalpha and
        // std::tolower do not accept. Example: ".Png" becomes "*.[pP][nN][gG]", and "tar.gz"
        // becomes "*.[tT][aA][rR].[gG][zZ]".
        unsigned char u = static_cast<unsigned char>(c);
        if (std::isalpha(u)) {
            out += '[';
            out += static_cast<char>(std::tolower(u));
            out += static_cast<char>(std::toupper(u));
            out += ']';
        } else if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\') {
            // A set of one character takes away the wildcard meaning: "a?" becomes "*.[aA][?]" and
            // matches a real question mark only.
            out += '[';
            out += c;
            out += ']';
        } else {
            out += c;
        }
    }
    return out;
}

// Button texts are read with mnemonics: keep the page's underscores as they are.
std::string literal_label(const std::string& text) {
    std::string out;
    for (char c : text) {
        // A doubled underscore is drawn as one, while a single one would mark the next letter as
        // the keyboard mnemonic: "save_as" is passed as "save__as".
        if (c == '_') out += '_';
        out += c;
    }
    return out;
}

// GTK hands out names in GLib's filename encoding, where bytes need not be valid UTF-8. Such a
// name becomes an error here, since a JSON reply cannot carry it faithfully.
std::expected<std::string, std::string> to_utf8(const char* filename) {
    GError* error = nullptr;
    gchar* utf8 = g_filename_to_utf8(filename, -1, nullptr, nullptr, &error);
    if (!utf8) {
        std::string why = error ? error->message : "unknown encoding";
        if (error) g_error_free(error);
        return std::unexpected("The chosen path cannot be read as text: " + why);
    }
    std::string out(utf8);
    g_free(utf8);
    return out;
}

// The way back from to_utf8. A failed conversion returns the text unchanged, so callers get no
// error and simply use the bytes they had.
std::string from_utf8(const std::string& text) {
    gchar* native = g_filename_from_utf8(text.c_str(), -1, nullptr, nullptr, nullptr);
    if (!native) return text;
    std::string out(native);
    g_free(native);
    return out;
}

// Our default button texts are the toolkit's own, so they follow the user's language.
const char* toolkit_text(const char* text) { return g_dgettext("gtk30", text); }

void place(GtkWindow* dialog, GtkWindow* parent) {
    gtk_window_set_modal(dialog, TRUE);
    if (parent) {
        gtk_window_set_transient_for(dialog, parent);
        gtk_window_set_destroy_with_parent(dialog, TRUE);
    }
}

// Runs the dialog to its answer. The parent can go away meanwhile and take the dialog with
// it (destroy-with-parent), so the dialog is held by a reference of our own and read only
// while it is alive; the answer is then "none".
template <class ReadAnswer>
void run_modal(GtkWidget* widget, ReadAnswer&& read_answer) {
    g_object_ref(widget);
    bool destroyed = false;
    // The handler writes into a local variable of this call, so it must not stay connected after
    // the function returns.
    gulong handler = g_signal_connect(
        widget, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer flag) { *static_cast<bool*>(flag) = true; }), &destroyed);
    // gtk_dialog_run spins a nested main loop: the caller waits, but other events are still
    // handled, which is how the parent can close in the meantime.
    gint response = gtk_dialog_run(GTK_DIALOG(widget));
    if (destroyed) {
        response = GTK_RESPONSE_NONE;
    } else {
        g_signal_handler_disconnect(widget, handler);
    }
    // Called before the destroy because file names can only be read from a living chooser. It also
    // runs when the dialog is already gone, so a callback must check the response before it
    // touches the widget.
    read_answer(response);
    if (!destroyed) gtk_widget_destroy(widget);
    g_object_unref(widget);
}

// save takes precedence: dialog_call leaves multiple and directory false for a save, and
// run_chooser ignores them there.
struct ChooserOptions {
    std::optional<std::string> title;
    std::vector<Filter> filters;
    std::optional<std::string> default_path;
    bool multiple = false;
    bool directory = false;
    bool save = false;
};

void apply_default_path(GtkFileChooser* chooser, const ChooserOptions& o) {
    if (!o.default_path || o.default_path->empty()) return;
    fs::path p(from_utf8(*o.default_path));
    std::error_code ec;
    // The error_code overload makes an unreadable or missing path count as "not a directory"
    // instead of throwing. An existing directory is opened as such, for saving too, with no name
    // suggested.
    if (fs::is_directory(p, ec)) {
        gtk_file_chooser_set_current_folder(chooser, p.c_str());
        return;
    }
    // The saved file need not exist yet, so folder and name are set separately: "/home/u/new.txt"
    // opens /home/u, if that is a directory, with "new.txt" in the entry. A bare "new.txt" sets
    // the name only.
    if (o.save) {
        if (p.has_parent_path() && fs::is_directory(p.parent_path(), ec))
            gtk_file_chooser_set_current_folder(chooser, p.parent_path().c_str());
        // The name is shown in the entry, so it is given as the page wrote it (UTF-8).
        std::string name = fs::path(*o.default_path).filename().string();
        if (!name.empty()) gtk_file_chooser_set_current_name(chooser, name.c_str());
        return;
    }
    // For opening, an existing absolute path is preselected. Otherwise its parent folder is tried,
    // and if that is missing too the chooser keeps its own starting place.
    if (p.is_absolute() && fs::exists(p, ec)) gtk_file_chooser_set_filename(chooser, p.c_str());
    else if (p.has_parent_path() && fs::is_directory(p.parent_path(), ec))
        gtk_file_chooser_set_current_folder(chooser, p.parent_path().c_str());
}

dispatch::Reply run_chooser(const ChooserOptions& o, GtkWindow* parent) {
    GtkFileChooserAction action = o.save        ? GTK_FILE_CHOOSER_ACTION_SAVE
                                  : o.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                : GTK_FILE_CHOOSER_ACTION_OPEN;
    const char* accept = toolkit_text(o.save ? "_Save" : o.directory ? "_Select" : "_Open");
    GtkWidget* widget =
        gtk_file_chooser_dialog_new(o.title ? o.title->c_str() : nullptr, parent, action, toolkit_text("_Cancel"),
                                    GTK_RESPONSE_CANCEL, accept, GTK_RESPONSE_ACCEPT, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(widget);
    place(GTK_WINDOW(widget), parent);
    gtk_dialog_set_default_response(GTK_DIALOG(widget), GTK_RESPONSE_ACCEPT);
    // Restricting the choice to local files means an accepted one has a path, which is what the
    // reply and the later write work with.
    gtk_file_chooser_set_local_only(chooser, TRUE);
    if (o.save) {
        // dialog_call writes over the chosen file without a question of its own, so the user has
        // to agree to the replacement here.
        gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
        gtk_file_chooser_set_create_folders(chooser, TRUE);
    } else {
        gtk_file_chooser_set_select_multiple(chooser, o.multiple ? TRUE : FALSE);
    }
    for (const auto& f : o.filters) {
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, f.name.c_str());
        for (const auto& e : f.extensions) gtk_file_filter_add_pattern(filter, caseless_pattern(e).c_str());
        // GTK shows only files that match a rule of the filter, so one without patterns would hide
        // every file; an empty extension list therefore means all files.
        if (f.extensions.empty()) gtk_file_filter_add_pattern(filter, "*");
        gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
    }
    apply_default_path(chooser, o);

    // Stays null when the user cancels, closes the dialog or loses it with its parent, so the page
    // can tell "nothing chosen" from an error.
    ordered_json result = nullptr;
    std::optional<std::string> error;
    run_modal(widget, [&](gint response) {
        if (response != GTK_RESPONSE_ACCEPT) return;
        // A multiple choice answers an array even for a single file. One name that cannot be
        // converted fails the whole call, through the check after the dialog, instead of being
        // left out silently.
        if (o.multiple && !o.save) {
            result = ordered_json::array();
            GSList* names = gtk_file_chooser_get_filenames(chooser);
            for (GSList* n = names; n; n = n->next) {
                auto text = to_utf8(static_cast<const char*>(n->data));
                if (!text) error = text.error();
                else result.push_back(*text);
            }
            // The caller owns both the list and its strings, so both are freed.
            g_slist_free_full(names, g_free);
        } else if (gchar* name = gtk_file_chooser_get_filename(chooser)) {
            auto text = to_utf8(name);
            g_free(name);
            if (!text) error = text.error();
            else result = *text;
        }
    });
    if (error) return fail(*error);
    return result;
}

// None shows one button and answers null; Ask offers yes and no, Confirm offers OK and cancel, and
// both answer a boolean.
enum class Question { None, Ask, Confirm };

dispatch::Reply run_message(const json& args, Question question, GtkWindow* parent) {
    const json* message = member(args, "message");
    if (!message) return fail("Missing dialog argument `message`");
    if (!message->is_string())
        return fail(fmt::format("Invalid dialog argument `message`: expected a text, got {}", message->type_name()));
    auto title = optional_text(args, "title");
    if (!title) return fail(title.error());
    auto kind = read_kind(args, question == Question::None ? GTK_MESSAGE_INFO : GTK_MESSAGE_QUESTION);
    if (!kind) return fail(kind.error());
    std::optional<std::string> ok_label, cancel_label;
    if (question != Question::None) {
        auto ok = optional_text(args, "okLabel");
        if (!ok) return fail(ok.error());
        auto cancel = optional_text(args, "cancelLabel");
        if (!cancel) return fail(cancel.error());
        // Only the page's labels go through literal_label; the toolkit's own keep their underscore
        // as a working mnemonic.
        ok_label = *ok ? literal_label(**ok) : toolkit_text(question == Question::Ask ? "_Yes" : "_OK");
        cancel_label = *cancel ? literal_label(**cancel) : toolkit_text(question == Question::Ask ? "_No" : "_Cancel");
    }

    // The message goes in as an argument to "%s", since the parameter is a printf format and a
    // percent sign in the page's text would be read as a directive.
    GtkWidget* widget = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, *kind, GTK_BUTTONS_NONE, "%s",
                                               message->get_ref<const std::string&>().c_str());
    place(GTK_WINDOW(widget), parent);
    gtk_window_set_title(GTK_WINDOW(widget), *title ? (*title)->c_str() : g_get_application_name());
    if (question == Question::None) {
        gtk_dialog_add_button(GTK_DIALOG(widget), toolkit_text("_OK"), GTK_RESPONSE_OK);
    } else {
        gtk_dialog_add_button(GTK_DIALOG(widget), cancel_label->c_str(), GTK_RESPONSE_CANCEL);
        gtk_dialog_add_button(GTK_DIALOG(widget), ok_label->c_str(), GTK_RESPONSE_OK);
    }
    gtk_dialog_set_default_response(GTK_DIALOG(widget), GTK_RESPONSE_OK);
    bool ok = false;
    // Anything but the OK button counts as no: cancel, Escape, closing the dialog, or losing it
    // with its parent.
    run_modal(widget, [&](gint response) { ok = response == GTK_RESPONSE_OK; });
    if (question == Question::None) return ordered_json(nullptr);
    return ordered_json(ok);
}

}  // namespace

dispatch::Reply dialog_call(std::string_view operation, const json& args, GtkWindow* parent) {
    if (operation == "message") return run_message(args, Question::None, parent);
    if (operation == "ask") return run_message(args, Question::Ask, parent);
    if (operation == "confirm") return run_message(args, Question::Confirm, parent);
    // Unknown names are turned away before any option is read, so the rest may treat "not save" as
    // "open".
    if (operation != "open" && operation != "save") return fail(fmt::format("Unknown dialog operation: {}", operation));

    ChooserOptions o;
    o.save = operation == "save";
    auto title = optional_text(args, "title");
    if (!title) return fail(title.error());
    o.title = *title;
    auto filters = read_filters(args);
    if (!filters) return fail(filters.error());
    o.filters = std::move(*filters);
    auto default_path = optional_text(args, "defaultPath");
    if (!default_path) return fail(default_path.error());
    o.default_path = *default_path;
    // Empty means the page only wants the path. An empty string is still contents, and leads to an
    // empty file being written.
    std::optional<std::string> contents;
    if (o.save) {
        auto text = optional_text(args, "contents");
        if (!text) return fail(text.error());
        contents = std::move(*text);
    } else {
        auto multiple = optional_flag(args, "multiple");
        if (!multiple) return fail(multiple.error());
        auto directory = optional_flag(args, "directory");
        if (!directory) return fail(directory.error());
        o.multiple = *multiple;
        o.directory = *directory;
    }
    auto chosen = run_chooser(o, parent);
    // Errors, a null for a cancelled dialog and calls without contents are passed on unchanged;
    // only an accepted save with text goes further.
    if (!chosen || !contents || !chosen->is_string()) return chosen;
    // The page cannot write files itself: given the text, the shell writes it where the
    // user said, whole or not at all, and only then answers the path.
    const std::string path = chosen->get<std::string>();
    // The path is converted back to the filename encoding for the disk, while the UTF-8 form stays
    // in the reply and the error text. A failed write replaces the path with an error, so the page
    // does not take the file as saved.
    if (auto written = core::files::write_private_file_atomic(fs::path(from_utf8(path)), *contents); !written)
        return fail(fmt::format("Failed to write {}: {}", path, written.error()));
    return chosen;
}

}  // namespace velto::app::services
