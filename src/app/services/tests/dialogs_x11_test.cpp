// Native dialogs under a private Xvfb: each test opens a real dialog through dialog_call and
// answers it from a GLib timeout that finds the dialog among the toplevel windows, the way
// a user's click would end it.
#include "app/services/dialogs.hpp"

#include <gtk/gtk.h>

#include <gtest/gtest.h>
#include <chrono>
#include <fstream>
#include <functional>

#include "private_desktop.hpp"
#include "read_file.hpp"
#include "temp_dir.hpp"

namespace fs = std::filesystem;
using nlohmann::json;
using nlohmann::ordered_json;
using velto::app::services::dialog_call;

namespace {

// Tests dialog_call against real GTK dialogs on a display shared by the whole suite. The call does
// not return until its dialog has ended, so a test first builds a Responder, whose GLib timeout
// fires while the call is waiting, inspects the dialog and answers it. The test then checks
// answered() before the reply, because a dialog closed at the deadline also yields a reply. What
// the callback saw travels back through locals captured by reference, which therefore have to
// outlive the call.
class DialogsTest : public ::testing::Test {
protected:
    // Runs once for the suite. The desktop has to exist before gtk_init_check, which opens the
    // display.
    static void SetUpTestSuite() {
        desktop_ = new velto::test::PrivateDesktop();
        ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display " << desktop_->display();
    }
    static void TearDownTestSuite() { delete desktop_; }
    static velto::test::PrivateDesktop* desktop_;
};
velto::test::PrivateDesktop* DialogsTest::desktop_ = nullptr;

// Finds the first visible dialog and hands it to `act`, which answers it (returns true) or
// waits for a later tick (returns false). Past the deadline every dialog is closed, so a
// broken test fails instead of hanging.
class Responder {
public:
    using Act = std::function<bool(GtkDialog*)>;
    // The timeout keeps a raw pointer to this object, so a Responder must stay where it was built
    // until the source is gone. It looks every 20 ms and gives up after 15 s.
    explicit Responder(Act act) : act_(std::move(act)) {
        deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        source_ = g_timeout_add(20, &Responder::tick, this);
    }
    ~Responder() {
        // A tick that returned G_SOURCE_REMOVE has already destroyed the source, and removing its
        // id again would make GLib log a critical warning.
        if (!finished_) g_source_remove(source_);
    }
    bool answered() const { return answered_; }

private:
    static gboolean tick(gpointer data) {
        auto* self = static_cast<Responder*>(data);
        bool late = std::chrono::steady_clock::now() > self->deadline_;
        GList* windows = gtk_window_list_toplevels();
        bool done = false;
        // The list holds no references to the windows, and an answer may destroy some of them, so
        // the loop ends at the first answer and touches no later entry.
        for (GList* w = windows; w && !done; w = w->next) {
            if (!GTK_IS_DIALOG(w->data) || !gtk_widget_get_visible(GTK_WIDGET(w->data))) continue;
            // Closing a late dialog leaves answered_ false, which is how the test learns of the
            // timeout. If no dialog is visible yet, the ticks go on, so one that appears after the
            // deadline is closed too.
            if (late) {
                gtk_dialog_response(GTK_DIALOG(w->data), GTK_RESPONSE_DELETE_EVENT);
                done = true;
            } else if (self->act_(GTK_DIALOG(w->data))) {
                self->answered_ = true;
                done = true;
            }
        }
        g_list_free(windows);
        // Has to agree with the value returned below, since the destructor relies on it to know
        // whether the source still exists.
        if (done) self->finished_ = true;
        return done ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
    }

    Act act_;
    std::chrono::steady_clock::time_point deadline_;
    guint source_ = 0;
    bool answered_ = false;
    bool finished_ = false;
};

// Copies of what a message dialog showed, taken while it was still open so they can be checked
// after dialog_call has returned. The type starts as GTK_MESSAGE_OTHER, which no case expects, so
// a record that was never filled cannot pass.
struct Seen {
    std::string text, title, ok_label, cancel_label;
    GtkMessageType type = GTK_MESSAGE_OTHER;
    bool modal = false;
    GtkWindow* transient_for = nullptr;
    bool has_cancel = false;
};

// Gives an empty text both for a missing button and for one without a label, which is why Seen
// records has_cancel separately. Mnemonic underscores stay in the label, as in "_OK".
std::string button_label(GtkDialog* d, int response) {
    GtkWidget* b = gtk_dialog_get_widget_for_response(d, response);
    if (!b || !GTK_IS_BUTTON(b)) return {};
    const char* l = gtk_button_get_label(GTK_BUTTON(b));
    return l ? l : "";
}

// Answers a message dialog with `response` and notes what it showed.
Responder::Act answer_message(int response, Seen& seen) {
    // Holds `seen` by reference, so the caller declares it before the Responder and keeps it alive
    // as long.
    return [response, &seen](GtkDialog* d) {
        if (!GTK_IS_MESSAGE_DIALOG(d)) return false;
        gchar* text = nullptr;
        GtkMessageType type;
        // g_object_get hands out a fresh copy of the string, freed below, and writes the enum
        // straight into `type`. The closing nullptr ends the property list.
        g_object_get(d, "text", &text, "message-type", &type, nullptr);
        seen.text = text ? text : "";
        g_free(text);
        seen.type = type;
        const char* title = gtk_window_get_title(GTK_WINDOW(d));
        seen.title = title ? title : "";
        seen.ok_label = button_label(d, GTK_RESPONSE_OK);
        seen.has_cancel = gtk_dialog_get_widget_for_response(d, GTK_RESPONSE_CANCEL) != nullptr;
        seen.cancel_label = button_label(d, GTK_RESPONSE_CANCEL);
        seen.modal = gtk_window_get_modal(GTK_WINDOW(d));
        seen.transient_for = gtk_window_get_transient_for(GTK_WINDOW(d));
        // Comes after all the reads, because the response ends the dialog.
        gtk_dialog_response(d, response);
        return true;
    };
}

// The temporary stream is destroyed at the end of the statement, so the file is closed before a
// chooser lists the folder.
void write_file(const fs::path& p) { std::ofstream(p) << "x"; }

// Empty while the chooser has no file to report, for example before its folder has loaded. Callers
// compare it with the wanted path and try again on the next tick.
std::string chooser_filename(GtkDialog* d) {
    gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(d));
    std::string out = name ? name : "";
    g_free(name);
    return out;
}


TEST_F(DialogsTest, QuestionsAndMessagesAnswerWithTheButtonChosen) {
    GtkWidget* parent = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_widget_show(parent);

    struct Case {
        const char* op;
        json args;
        int response;
        ordered_json expected;
        GtkMessageType type;
        const char* ok_label;
        const char* cancel_label;  // nullptr: no cancel button
    };
    // The rows also fix the defaults: without a kind, confirm and ask show a question. Closing the
    // window counts as a refusal, so ask gives false, while message gives null whichever way it
    // ends. A label is shown literally: "Save_as" becomes "Save__as", since GTK would take a
    // single underscore as a mnemonic mark.
    const std::vector<Case> cases = {
        {"confirm",
         {{"message", "Delete the macro?"},
          {"title", "Velto"},
          {"kind", "warning"},
          {"okLabel", "Delete"},
          {"cancelLabel", "Keep"}},
         GTK_RESPONSE_OK,
         true,
         GTK_MESSAGE_WARNING,
         "Delete",
         "Keep"},
        {"confirm", {{"message", "Delete the macro?"}}, GTK_RESPONSE_CANCEL, false, GTK_MESSAGE_QUESTION, "_OK", "_Cancel"},
        {"ask", {{"message", "Go on?"}}, GTK_RESPONSE_OK, true, GTK_MESSAGE_QUESTION, "_Yes", "_No"},
        {"ask",
         {{"message", "Go on?"}, {"kind", "error"}},
         GTK_RESPONSE_DELETE_EVENT,
         false,
         GTK_MESSAGE_ERROR,
         "_Yes",
         "_No"},
        {"confirm",
         {{"message", "m"}, {"okLabel", "Save_as"}},
         GTK_RESPONSE_OK,
         true,
         GTK_MESSAGE_QUESTION,
         "Save__as",
         "_Cancel"},
        {"message", {{"message", "Saved."}, {"kind", "info"}}, GTK_RESPONSE_OK, nullptr, GTK_MESSAGE_INFO, "_OK", nullptr},
        {"message",
         {{"message", "Failed."}, {"kind", "error"}, {"title", "Oops"}},
         GTK_RESPONSE_DELETE_EVENT,
         nullptr,
         GTK_MESSAGE_ERROR,
         "_OK",
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.op) + " " + c.args.dump());
        Seen seen;
        Responder responder(answer_message(c.response, seen));
        auto reply = dialog_call(c.op, c.args, GTK_WINDOW(parent));
        // Checked first because a dialog closed at the deadline can still give a plausible reply,
        // such as false.
        ASSERT_TRUE(responder.answered());
        ASSERT_TRUE(reply.has_value()) << reply.error().dump();
        EXPECT_EQ(*reply, c.expected);
        EXPECT_EQ(seen.text, c.args["message"]);
        if (c.args.contains("title")) {
            EXPECT_EQ(seen.title, c.args["title"]);
        }
        EXPECT_EQ(seen.type, c.type);
        EXPECT_EQ(seen.ok_label, c.ok_label);
        EXPECT_EQ(seen.has_cancel, c.cancel_label != nullptr);
        // The guard keeps a null pointer from being compared with a std::string.
        if (c.cancel_label) {
            EXPECT_EQ(seen.cancel_label, c.cancel_label);
        }
        EXPECT_TRUE(seen.modal);
        EXPECT_EQ(seen.transient_for, GTK_WINDOW(parent));
    }
    gtk_widget_destroy(parent);
}

TEST_F(DialogsTest, OpenReturnsTheChosenFileAndFiltersIgnoreLetterCase) {
    velto::test::TempDir tmp;
    write_file(tmp / "notes.txt");
    write_file(tmp / "shot.PNG");
    const std::string wanted = (tmp / "shot.PNG").string();
    bool filter_ok = false;
    // Counts the ticks in a row on which the chooser reported the wanted file.
    int stable = 0;
    Responder responder([&](GtkDialog* d) {
        if (!GTK_IS_FILE_CHOOSER(d)) return false;
        GSList* filters = gtk_file_chooser_list_filters(GTK_FILE_CHOOSER(d));
        if (g_slist_length(filters) == 1) {
            GtkFileFilter* f = GTK_FILE_FILTER(filters->data);
            auto matches = [f](const char* name) {
                // `contains` tells GTK which fields are filled in. Only the display name is given,
                // so the filter has to decide by name alone.
                GtkFileFilterInfo info{};
                info.contains = GTK_FILE_FILTER_DISPLAY_NAME;
                info.display_name = name;
                return gtk_file_filter_filter(f, &info) == TRUE;
            };
            // The extensions are passed as "png" and ".jpeg", so a leading dot must make no
            // difference. A file called just "png" has no extension and must not match.
            filter_ok = std::string(gtk_file_filter_get_name(f)) == "Images" && matches("shot.PNG") && matches("a.png") &&
                        matches("b.Jpeg") && !matches("notes.txt") && !matches("png");
        }
        // Frees only the list cells; the filters still belong to the chooser.
        g_slist_free(filters);
        // A mismatch resets the count and selects again. Once the file is reported, three ticks in
        // a row take `stable` through 1, 2 and 3, and the third one accepts. Accepting on the
        // first match could catch a selection that is still changing.
        if (chooser_filename(d) != wanted) {
            stable = 0;
            gtk_file_chooser_select_filename(GTK_FILE_CHOOSER(d), wanted.c_str());
            return false;  // the folder loads in the background: look again on the next tick
        }
        if (++stable < 3) return false;  // answer once the selection has settled
        gtk_dialog_response(d, GTK_RESPONSE_ACCEPT);
        return true;
    });
    auto reply = dialog_call("open",
                             {{"title", "Pick a picture"},
                              {"defaultPath", tmp.path().string()},
                              {"filters", {{{"name", "Images"}, {"extensions", {"png", ".jpeg"}}}}}},
                             nullptr);
    ASSERT_TRUE(responder.answered());
    ASSERT_TRUE(reply.has_value()) << reply.error().dump();
    EXPECT_EQ(*reply, wanted);
    EXPECT_TRUE(filter_ok);
}

TEST_F(DialogsTest, OpenSeveralGivesAListAndCancelGivesNull) {
    velto::test::TempDir tmp;
    write_file(tmp / "a.json");
    write_file(tmp / "b.json");
    const std::vector<std::string> wanted = {(tmp / "a.json").string(), (tmp / "b.json").string()};
    Responder responder([&](GtkDialog* d) {
        if (!GTK_IS_FILE_CHOOSER(d)) return false;
        GSList* names = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(d));
        guint count = g_slist_length(names);
        // Here the caller owns the strings as well as the list, unlike the filters in the test
        // above.
        g_slist_free_full(names, g_free);
        // Usually takes three steps over several ticks: with 0 names it selects a.json, with 1 it
        // selects all, and with 2 it accepts.
        if (count < 2) {
            // Select one to have the folder shown, then everything in it (the two files).
            if (count == 0) gtk_file_chooser_select_filename(GTK_FILE_CHOOSER(d), wanted[0].c_str());
            else gtk_file_chooser_select_all(GTK_FILE_CHOOSER(d));
            return false;
        }
        gtk_dialog_response(d, GTK_RESPONSE_ACCEPT);
        return true;
    });
    auto reply = dialog_call("open", {{"multiple", true}, {"defaultPath", tmp.path().string()}}, nullptr);
    ASSERT_TRUE(responder.answered());
    ASSERT_TRUE(reply.has_value()) << reply.error().dump();
    ASSERT_TRUE(reply->is_array());
    std::vector<std::string> got = reply->get<std::vector<std::string>>();
    // The order of the chosen files is not part of what is tested, so they are sorted before the
    // comparison.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, wanted);

    for (const char* op : {"open", "save"}) {
        SCOPED_TRACE(op);
        Responder cancel([](GtkDialog* d) {
            if (!GTK_IS_FILE_CHOOSER(d)) return false;
            gtk_dialog_response(d, GTK_RESPONSE_CANCEL);
            return true;
        });
        // Even with `multiple` set, a cancelled dialog must give null and not an empty list. Save
        // receives the same argument and must give null too.
        auto none = dialog_call(op, {{"multiple", true}}, nullptr);
        ASSERT_TRUE(cancel.answered());
        ASSERT_TRUE(none.has_value());
        EXPECT_EQ(*none, nullptr);
    }
}

TEST_F(DialogsTest, SaveProposesTheDefaultNameInItsFolder) {
    velto::test::TempDir tmp;
    const std::string wanted = (tmp / "export.json").string();
    std::string shown_name;
    Responder responder([&](GtkDialog* d) {
        if (!GTK_IS_FILE_CHOOSER(d)) return false;
        // This is the text in the name field, without the folder. It is stored on each tick, so
        // the value left at the end is the one shown when the dialog was accepted.
        gchar* name = gtk_file_chooser_get_current_name(GTK_FILE_CHOOSER(d));
        shown_name = name ? name : "";
        g_free(name);
        // The test only waits here and selects nothing, so the full path can come only from
        // defaultPath.
        if (chooser_filename(d) != wanted) return false;
        gtk_dialog_response(d, GTK_RESPONSE_ACCEPT);
        return true;
    });
    auto reply =
        dialog_call("save", {{"defaultPath", wanted}, {"filters", {{{"name", "JSON"}, {"extensions", {"json"}}}}}}, nullptr);
    ASSERT_TRUE(responder.answered());
    ASSERT_TRUE(reply.has_value()) << reply.error().dump();
    EXPECT_EQ(*reply, wanted);
    EXPECT_EQ(shown_name, "export.json");
}

TEST_F(DialogsTest, SaveWithContentsWritesThemWholeToTheChosenPathOrSaysWhyNot) {
    velto::test::TempDir tmp;
    const fs::path target = tmp / "export.json";
    write_file(target);  // an earlier export the user chose to replace
    // The line breaks and the accented letter show that the text reaches the file unaltered.
    const std::string text = "{\n  \"name\": \"Caf\u00e9\"\n}";
    // Accepts once the chooser shows the proposed path (it loads the folder on its own time).
    auto accept = [](std::string wanted) {
        // Captures the path by value, because the returned function outlives the parameter of
        // `accept`.
        return [wanted](GtkDialog* d) {
            if (!GTK_IS_FILE_CHOOSER(d) || chooser_filename(d) != wanted) return false;
            // The target of the first block already exists, so GTK could ask about replacing it
            // and hold the response back. Nothing here would answer that second question.
            gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(d), FALSE);
            gtk_dialog_response(d, GTK_RESPONSE_ACCEPT);
            return true;
        };
    };
    {
        Responder responder(accept(target.string()));
        auto reply = dialog_call("save", {{"defaultPath", target.string()}, {"contents", text}}, nullptr);
        ASSERT_TRUE(responder.answered());
        ASSERT_TRUE(reply.has_value()) << reply.error().dump();
        EXPECT_EQ(*reply, target.string());
        // The file held "x" before, so equality shows that the old content was replaced and not
        // added to.
        EXPECT_EQ(velto::test::read_file(target), text);
    }
    {
        // Nothing can be written under /proc, not even by root: the reply says why.
        Responder responder(accept("/proc/export.json"));
        auto reply = dialog_call("save", {{"defaultPath", "/proc/export.json"}, {"contents", text}}, nullptr);
        ASSERT_TRUE(responder.answered());
        ASSERT_FALSE(reply.has_value());
        EXPECT_NE(reply.error().get<std::string>().find("Failed to write /proc/export.json"), std::string::npos)
            << reply.error().dump();
    }
    {
        Responder cancel([](GtkDialog* d) {
            if (!GTK_IS_FILE_CHOOSER(d)) return false;
            gtk_dialog_response(d, GTK_RESPONSE_CANCEL);
            return true;
        });
        // Cancelling wins over `contents`: the reply is null, not an error about a missing path.
        auto none = dialog_call("save", {{"contents", "x"}}, nullptr);
        ASSERT_TRUE(cancel.answered());
        ASSERT_TRUE(none.has_value());
        EXPECT_EQ(*none, nullptr);
    }
}

TEST_F(DialogsTest, DirectoryModeChoosesAFolder) {
    velto::test::TempDir tmp;
    fs::create_directory(tmp / "macros");
    const std::string wanted = (tmp / "macros").string();
    // Starts as the wrong action, so the last check passes only if the callback read SELECT_FOLDER
    // from the dialog.
    GtkFileChooserAction action = GTK_FILE_CHOOSER_ACTION_OPEN;
    int stable = 0;
    Responder responder([&](GtkDialog* d) {
        if (!GTK_IS_FILE_CHOOSER(d)) return false;
        action = gtk_file_chooser_get_action(GTK_FILE_CHOOSER(d));
        // Waits for a steady selection as the open test does: three matching ticks in a row before
        // accepting.
        if (chooser_filename(d) != wanted) {
            stable = 0;
            gtk_file_chooser_select_filename(GTK_FILE_CHOOSER(d), wanted.c_str());
            return false;
        }
        if (++stable < 3) return false;
        gtk_dialog_response(d, GTK_RESPONSE_ACCEPT);
        return true;
    });
    auto reply = dialog_call("open", {{"directory", true}, {"defaultPath", tmp.path().string()}}, nullptr);
    ASSERT_TRUE(responder.answered());
    ASSERT_TRUE(reply.has_value()) << reply.error().dump();
    EXPECT_EQ(*reply, wanted);
    EXPECT_EQ(action, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER);
}

TEST_F(DialogsTest, ClosingTheParentWindowEndsTheDialogWithoutAnAnswer) {
    for (const char* op : {"confirm", "open"}) {
        SCOPED_TRACE(op);
        GtkWidget* parent = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_widget_show(parent);
        Responder responder([&](GtkDialog* d) {
            // Picks the dialog by its parent and not by its type, since confirm opens a message
            // dialog and open a file chooser.
            if (gtk_window_get_transient_for(GTK_WINDOW(d)) != GTK_WINDOW(parent)) return false;
            gtk_widget_destroy(parent);  // takes the dialog with it
            // `d` may already be gone here, so it must not be used after the destroy. Returning
            // true also stops the ticks from searching for a dead parent.
            return true;
        });
        auto reply = dialog_call(op, {{"message", "Still there?"}}, GTK_WINDOW(parent));
        ASSERT_TRUE(responder.answered());
        ASSERT_TRUE(reply.has_value()) << reply.error().dump();
        // Losing the parent is no error: each operation gives its usual refusal, false for confirm
        // and null for open. The std::string makes this a comparison of text and not of pointers.
        EXPECT_EQ(*reply, std::string(op) == "confirm" ? ordered_json(false) : ordered_json(nullptr));
    }
}

}  // namespace
