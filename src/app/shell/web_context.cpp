#include "app/shell/web_context.hpp"

#include <gio/gio.h>
#include <libsoup/soup.h>

#include "app/assets/asset_server.hpp"
#include "app/shell/paths.hpp"
#include "core/version.hpp"

namespace velto::app::shell {

namespace {

// Ends the request on both paths, with an error or with a response. A null table is treated like
// an unknown path.
void serve_asset(WebKitURISchemeRequest* request, gpointer data) {
    const auto* assets = static_cast<const assets::AssetTable*>(data);
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    std::optional<assets::ServedAsset> asset;
    if (assets) asset = assets::resolve_asset(*assets, assets::uri_path(uri ? uri : ""));
    if (!asset) {
        GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Asset not found: %s", uri ? uri : "");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    // WebKit may read the stream after this function has returned, so the body moves to the heap.
    // The GBytes owns it from here and deletes the string when its last reference goes.
    auto* body = new std::string(std::move(asset->body));
    GBytes* bytes = g_bytes_new_with_free_func(
        body->data(), body->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, body);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
    webkit_uri_scheme_response_set_content_type(response, asset->content_type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    // The loader takes the type from the response; a fetch() of the page sees only the headers.
    soup_message_headers_append(headers, "Content-Type", asset->content_type.c_str());
    // Module scripts load with crossorigin; the custom scheme counts as cross-origin.
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", "*");
    webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response);
    // These drop only this function's references; the request and the stream hold their own for as
    // long as they read.
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

// Gives the session the existing main view and makes no new one. create_window marks just that
// view as controlled by automation; the result is null while there is no main window.
WebKitWebView* automation_view(WebKitAutomationSession*, gpointer data) { return static_cast<Shell*>(data)->view("main"); }

// `data` is the Shell, passed on so that automation_view can look up the view when the session
// asks.
void automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, "Velto");
    webkit_application_info_set_version(info, core::kVersionMajor, core::kVersionMinor, core::kVersionPatch);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(automation_view), data);
}

}  // namespace

// The returned pair belongs to the caller. The Shell must already have its page channel if it is
// to have one, as this is where the module is set up.
WebContext make_web_context(const ShellOptions& options, Shell& shell) {
    std::string data_dir = options.web_data_dir.string();
    std::string cache_dir = options.web_cache_dir.string();
    if (!data_dir.empty()) (void)make_private_folder(options.web_data_dir);  // WebKit would make it 0755
    WebContext web;
    web.data_manager =
        webkit_website_data_manager_new("base-data-directory", data_dir.empty() ? nullptr : data_dir.c_str(),
                                        "base-cache-directory", cache_dir.empty() ? nullptr : cache_dir.c_str(), nullptr);
    web.context = webkit_web_context_new_with_website_data_manager(web.data_manager);
    // Every page is served from memory by our own scheme: a browser's memory and page caches
    // would only keep second copies of it.
    webkit_web_context_set_cache_model(web.context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    // The cast only fits the gpointer parameter; serve_asset turns it back into a pointer to
    // const.
    webkit_web_context_register_uri_scheme(web.context, "velto", serve_asset,
                                           const_cast<assets::AssetTable*>(options.assets), nullptr);
    // The page channel's module goes into every web process, with the socket to find.
    if (PageChannel* channel = shell.page_channel()) {
        // WebKit uses both settings when it starts a web process, so they must be in place before
        // the first view loads.
        webkit_web_context_set_web_extensions_directory(web.context, options.page_module_dir.c_str());
        webkit_web_context_set_web_extensions_initialization_user_data(web.context, channel->start_data());
    }
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(web.context);
    // Pages of the scheme count as a secure context, and the next call allows cross-origin
    // requests to it, which the header from serve_asset then grants.
    webkit_security_manager_register_uri_scheme_as_secure(security, "velto");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "velto");
    if (options.automation) {
        webkit_web_context_set_automation_allowed(web.context, TRUE);
        g_signal_connect(web.context, "automation-started", G_CALLBACK(automation_started), &shell);
    }
    return web;
}

}  // namespace velto::app::shell
