/*
 * Turns the GTK and WebKit signals of one window into changes of its ViewState and into events for
 * its page. connect_view_signals hands the same state pointer to the handlers, which share its
 * flags: a button press feeds a later start_dragging, a load event clears what belonged to the
 * former document, and a close request waits for the page's answer. The destroy handler ends the
 * sequence, since it has the Shell drop the state the others use.
 */
#include <gio/gio.h>

#include "app/shell/navigation.hpp"
#include "app/shell/shell_log.hpp"
#include "app/shell/view_state.hpp"

namespace velto::app::shell {

using State = Shell::ViewState;

// The handlers are static members because GObject calls them through plain C function pointers; a
// handler that needs the window's state gets it as the last argument.
struct ViewSignals {
    // Asks judge_navigation for a verdict and carries it out. FALSE leaves the decision to WebKit;
    // TRUE means it has been taken here, which is why the refusal is given before the return.
    static gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
        NavigationVerdict verdict;
        std::string uri;
        if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
            auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
            // A response is judged only by whether it is the main document of the main frame; its
            // address is left empty.
            verdict = judge_navigation(NavigationKind::Response, "",
                                       webkit_response_policy_decision_is_main_frame_main_resource(response), false);
        } else {
            WebKitNavigationAction* action =
                webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
            const char* target = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
            uri = target ? target : "";
            NavigationKind kind = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION ? NavigationKind::NewWindow
                                                                                        : NavigationKind::Navigation;
            // The user gesture counts here, so the same address can be judged differently when a
            // script opens it and when a click does.
            verdict = judge_navigation(kind, uri, false, webkit_navigation_action_is_user_gesture(action));
        }
        if (verdict.allow) return FALSE;  // WebKit goes on as usual
        webkit_policy_decision_ignore(decision);
        if (verdict.open_outside) {
            GError* error = nullptr;
            // The navigation is already refused at this point, so a failed launch is only logged
            // and the page stays where it was.
            if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) {
                log_error("Failed to open " + uri +
                          " in the default browser: " + (error ? error->message : "unknown error"));
                if (error) g_error_free(error);
            }
        }
        return TRUE;
    }

    // Null tells WebKit that no view was made, so a request for a new window opens nothing even
    // where the policy handler let it pass.
    static GtkWidget* create_view(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

    static gboolean context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer) {
        return TRUE;  // no browser menu in the program's windows
    }

    // From here until the new document is committed, process_gone lets delete_event close the
    // window at once, as there is no page to ask.
    static void process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
        auto* state = static_cast<State*>(data);
        state->process_gone = true;
        const char* why = reason == WEBKIT_WEB_PROCESS_CRASHED                 ? "crashed"
                          : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "exceeded its memory limit"
                                                                               : "was terminated";
        log_error("The web process of window " + state->label + " " + why + "; reloading the page");
        // The page that was to answer the close request is gone with its process.
        state->close_pending = false;
        webkit_web_view_reload(view);
    }

    static void load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
        auto* state = static_cast<State*>(data);
        if (event == WEBKIT_LOAD_COMMITTED) {
            // Cleared at the commit and not when the reload is asked for, because only then does a
            // new document stand in the view.
            state->process_gone = false;
            // A new document has not said yet whether it holds closes back.
            state->close_handled = false;
            // The question went to the former document; with this cleared, a confirm_close from
            // the new one destroys nothing.
            state->close_pending = false;
        }
        if (event == WEBKIT_LOAD_FINISHED && !state->loaded_once) {
            state->loaded_once = true;
            // loaded_once has to be set first: while it is false, deliver_to puts an event the
            // channel can't take back in the queue, and the flush would achieve nothing. Once it
            // is true, such events go out as scripts.
            state->shell->flush_waiting_events(*state);  // its page never came on the channel
        }
        // One line when the main page is first up: it marks the end of start-up in the log
        // (and is what the start-up benchmark waits for).
        if (event == WEBKIT_LOAD_FINISHED && state->label == "main" && !state->shell->main_loaded_) {
            // The flag lives in the Shell, so a reload of the main page does not log the line
            // again.
            state->shell->main_loaded_ = true;
            log_system("Main window page loaded");
        }
    }

    // The press a drag of the window starts from.
    static gboolean button_press(GtkWidget*, GdkEventButton* event, gpointer data) {
        auto* state = static_cast<State*>(data);
        // A double click also raises GDK_2BUTTON_PRESS, which is passed over here; the plain
        // presses have already been recorded.
        if (event->type == GDK_BUTTON_PRESS) {
            state->press.button = event->button;
            state->press.x_root = static_cast<gint>(event->x_root);
            state->press.y_root = static_cast<gint>(event->y_root);
            // start_dragging hands the button, root position and time to
            // gtk_window_begin_move_drag, so they must come from the real press.
            state->press.time = event->time;
            state->press.held = true;
        }
        // FALSE lets the press go on to the page.
        return FALSE;
    }

    static gboolean button_release(GtkWidget*, GdkEventButton* event, gpointer data) {
        auto* state = static_cast<State*>(data);
        // Only the latest press is remembered: press button 1, then 3, and the release of 1 leaves
        // held true until 3 comes up.
        if (event->button == state->press.button) state->press.held = false;
        return FALSE;
    }

    // FALSE lets GTK destroy the window. TRUE keeps it open while the page decides; its
    // confirm_close then destroys the window, and without that answer it stays.
    static gboolean delete_event(GtkWidget*, GdkEvent*, gpointer data) {
        auto* state = static_cast<State*>(data);
        if (!state->close_handled || state->process_gone) return FALSE;  // closes at once
        // Set before the event goes out, because confirm_close acts only on a pending close.
        state->close_pending = true;
        state->shell->deliver(state->label, "velto://close-requested", nullptr);
        return TRUE;
    }

    // Runs when the window gains focus and when it loses it. The cast matters: gboolean is an int,
    // and without it the page would get 1 or 0 in place of true or false.
    static void active_changed(GObject* window, GParamSpec*, gpointer data) {
        auto* state = static_cast<State*>(data);
        state->shell->deliver(state->label, "velto://focus-changed",
                              static_cast<bool>(gtk_window_is_active(GTK_WINDOW(window))));
    }

    static gboolean window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
        auto* state = static_cast<State*>(data);
        // Only a bit that changed is copied. Otherwise an unrelated event, such as a focus change,
        // could overwrite a maximized state that was asked for but not yet reached.
        if (event->changed_mask & GDK_WINDOW_STATE_MAXIMIZED)
            state->maximized = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
        if (event->changed_mask & GDK_WINDOW_STATE_ABOVE)
            state->keep_above = (event->new_window_state & GDK_WINDOW_STATE_ABOVE) != 0;
        return FALSE;
    }

    // forget_window erases the owner of this state, so the pointer must not be used after the
    // call.
    static void destroyed(GtkWidget*, gpointer data) {
        auto* state = static_cast<State*>(data);
        state->shell->forget_window(state);
    }
};

// The handlers keep the raw address, so the state must not move. create_window holds it in a
// unique_ptr, and moving that into views_ leaves the object where it is.
void connect_view_signals(State& state) {
    State* s = &state;
    g_signal_connect(s->view, "decide-policy", G_CALLBACK(ViewSignals::decide_policy), s);
    g_signal_connect(s->view, "create", G_CALLBACK(ViewSignals::create_view), s);
    g_signal_connect(s->view, "context-menu", G_CALLBACK(ViewSignals::context_menu), s);
    g_signal_connect(s->view, "web-process-terminated", G_CALLBACK(ViewSignals::process_terminated), s);
    g_signal_connect(s->view, "load-changed", G_CALLBACK(ViewSignals::load_changed), s);
    g_signal_connect(s->view, "button-press-event", G_CALLBACK(ViewSignals::button_press), s);
    g_signal_connect(s->view, "button-release-event", G_CALLBACK(ViewSignals::button_release), s);
    g_signal_connect(s->window, "delete-event", G_CALLBACK(ViewSignals::delete_event), s);
    g_signal_connect(s->window, "notify::is-active", G_CALLBACK(ViewSignals::active_changed), s);
    g_signal_connect(s->window, "window-state-event", G_CALLBACK(ViewSignals::window_state), s);
    g_signal_connect(s->window, "destroy", G_CALLBACK(ViewSignals::destroyed), s);
}

}  // namespace velto::app::shell
