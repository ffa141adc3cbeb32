// The Core's full web interface in the main window: the session hand-off, the first load, reload
// and the retries while the Core is not answering yet.
#include "core/probe_rules.h"
#include "shell/core_app.h"
#include "web/trust_policy.h"

#include <webkit/webkit.h>

namespace halvorine {
namespace {

const char kLocalOrigin[] = "http://127.0.0.1:";
// Time allowed between a load starting and committing. The timer set at WEBKIT_LOAD_STARTED stops
// the load when this runs out.
const unsigned kLoadTimeoutMs = 12000;

bool isLocal(const std::string& baseURL) {
    // rfind with start position 0 can only match at position 0, so this is a prefix test.
    return baseURL.rfind(kLocalOrigin, 0) == 0;
}

} // namespace

// Builds the one full web view. Because of the early returns, a second call, or a call before
// authentication, without a token or without a window, changes nothing.
void CoreApp::showReravuVavivuInterface() {
    if (fullWebView || !authenticated || sessionToken.empty() || !window)
        return;
    // A non-loopback base URL is refused before the session token goes into any script; the
    // message label tells the user why.
    if (!isLocal(baseURL)) {
        setMessage(std::string("Core browser requires a local-only server address."));
        return;
    }
    // An empty script means an argument could not be encoded, and then no web view is built at
    // all.
    const std::string script = sessionHandoffScript(baseURL, sessionToken);
    if (script.empty())
        return;

    // The hand-off runs in the top frame at document start, so the token is in sessionStorage
    // before the page's own scripts run.
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    WebKitUserScript* handoff =
        webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, handoff);
    // The content manager holds its own reference to the script, so the local one is released.
    webkit_user_script_unref(handoff);
    // An ephemeral session keeps cookies and cache in memory, so nothing from this view is written
    // to disk.
    WebKitNetworkSession* session = webkit_network_session_new_ephemeral();
    auto* webView = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "network-session", session,
                                                 "user-content-manager", content, nullptr));
    // The web view holds the session and content manager through its construction properties, so
    // both local references are dropped.
    g_object_unref(session);
    g_object_unref(content);
    webkit_settings_set_enable_javascript(webkit_web_view_get_settings(webView), TRUE);
    // The palette background with opaque alpha is what shows before the first page paints.
    GdkRGBA background{float(palette::kBackground.red), float(palette::kBackground.green),
                       float(palette::kBackground.blue), 1.0f};
    webkit_web_view_set_background_color(webView, &background);
    // Signals are connected before the first load so that the deadline and failure handling also
    // cover the very first navigation.
    connectWebView(webView);
    // From here the guard above returns early, and reload, policy decisions and retries can find
    // this view.
    fullWebView = webView;

    // Replace the native layout; it stays alive off screen, as the labels still take messages.
    for (Gtk::Widget* view : contentView().children())
        retainedNativeViews_.push_back(Glib::make_refptr_for_instance(view));
    // The extra reference on each child keeps it alive after removeAll takes it out of the
    // container.
    for (auto& view : retainedNativeViews_)
        view->reference();
    contentView().removeAll();
    // The web view fills the content view's whole design-size area, starting at its origin.
    const Size size = contentView().designSize();
    contentView().add(*Glib::wrap(GTK_WIDGET(webView)), {0, 0, size.width, size.height}, kFills);

    installMacMenu();
    window->set_title("Halvorine Core \u2014 Full Interface");
    loadCoreInterface(webView);
}

void CoreApp::loadCoreInterface(WebKitWebView* webView) {
    WebKitURIRequest* request = webkit_uri_request_new((baseURL + "/").c_str());
    // Never a cached copy of the interface.
    if (SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request)) {
        soup_message_headers_replace(headers, "Cache-Control", "no-cache");
        soup_message_headers_replace(headers, "Pragma", "no-cache");
    }
    webkit_web_view_load_request(webView, request);
    // Only the local reference from webkit_uri_request_new is released here.
    g_object_unref(request);
}

void CoreApp::reloadCoreInterface() {
    // Without a web view there is no page to reload, so control goes back to probing the port
    // taken from baseURL.
    if (fullWebView)
        webkit_web_view_reload_bypass_cache(fullWebView);
    else
        probeWithPort(portOfBaseURL(baseURL), false);
}

void CoreApp::webViewDidFinishNavigation(WebKitWebView*) {
    // Reset after a real success, so the next outage begins again with the short delay.
    webRecoveryAttempts = 0;
    // Drops the "Waiting for local service" suffix that the failure handler set.
    window->set_title("Halvorine Core");
}

// Called for a failure before commit, such as when the Core is not listening yet.
void CoreApp::webViewDidFailProvisionalNavigation(WebKitWebView* webView) {
    window->set_title("Halvorine Core \u2014 Waiting for local service");
    // n is the count before the increment. The first failure has n=0 and waits 6 s; the eleventh
    // has n=10, and from then on each waits 20 s.
    const long n = webRecoveryAttempts++;
    // The retry holds the web view that failed; it is dropped if that is no longer the one.
    g_object_ref(webView);
    services_.scheduler.after(
        n < 10 ? 6000 : 20000, [this, webView, alive = std::weak_ptr(alive_)] {
            // alive is checked first, so this is not touched once the CoreApp is gone. A retry
            // happens only for the same view, still authenticated and still local.
            if (!alive.expired() && authenticated && fullWebView == webView && isLocal(baseURL))
                loadCoreInterface(webView);
            g_object_unref(webView);
        });
}

// Loads: a 12-second limit until the page arrives; a failure before that is "waiting", and the
// engine's own error page is never shown.
void CoreApp::connectWebView(WebKitWebView* webView) {
    g_signal_connect(webView, "load-changed",
                     G_CALLBACK(+[](WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
                         auto* app = static_cast<CoreApp*>(data);
                         switch (event) {
                         case WEBKIT_LOAD_STARTED:
                             // Reset at each start, so an earlier failure does not hide this
                             // load's finish.
                             app->loadFailed_ = false;
                             // The previous deadline is cleared first, so at most one timer is
                             // pending and loadDeadline_ names it.
                             app->clearLoadDeadline();
                             app->loadDeadline_ = g_timeout_add(
                                 kLoadTimeoutMs,
                                 +[](gpointer v) -> gboolean {
                                     // Stopping a load that has not committed ends in load-failed
                                     // at the started stage, which the handler below turns into a
                                     // scheduled retry.
                                     webkit_web_view_stop_loading(WEBKIT_WEB_VIEW(v));
                                     return G_SOURCE_REMOVE;
                                 },
                                 view);
                             break;
                         case WEBKIT_LOAD_COMMITTED:
                             // Once the page has started arriving the deadline no longer applies,
                             // so a slow page is not cut off.
                             app->clearLoadDeadline();
                             break;
                         case WEBKIT_LOAD_FINISHED:
                             app->clearLoadDeadline();
                             // FINISHED also follows a failed load; the flag keeps that case from
                             // counting as success and resetting the retries.
                             if (!app->loadFailed_)
                                 app->webViewDidFinishNavigation(view);
                             break;
                         default:
                             break;
                         }
                     }),
                     this);
    g_signal_connect(
        webView, "load-failed",
        G_CALLBACK(+[](WebKitWebView* view, WebKitLoadEvent event, gchar*, GError* error,
                       gpointer data) -> gboolean {
            auto* app = static_cast<CoreApp*>(data);
            // Cancelling a download response interrupts the load: the page stays, nothing failed.
            if (g_error_matches(error, WEBKIT_POLICY_ERROR,
                                WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE))
                return TRUE;
            // Set so that the FINISHED event that follows does not report success.
            app->loadFailed_ = true;
            app->clearLoadDeadline();
            // Only a failure at the provisional stage schedules a retry; a failure after commit
            // leaves the view as it is.
            if (event == WEBKIT_LOAD_STARTED)
                app->webViewDidFailProvisionalNavigation(view);
            return TRUE;
        }),
        this);
    g_signal_connect(webView, "decide-policy",
                     G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* decision,
                                    WebKitPolicyDecisionType type, gpointer data) -> gboolean {
                         // decidePolicy uses or ignores each decision itself; TRUE tells the
                         // engine the decision is taken.
                         static_cast<CoreApp*>(data)->decidePolicy(decision, type);
                         return TRUE;
                     }),
                     this);
    g_signal_connect(webView, "create",
                     G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction* action,
                                    gpointer data) -> GtkWidget* {
                         // requestNewWindow may load the address in this view or hand it outside.
                         // The null return means the engine gets no new view.
                         static_cast<CoreApp*>(data)->requestNewWindow(action);
                         return nullptr; // never a second window
                     }),
                     this);
}

void CoreApp::clearLoadDeadline() {
    // The guard skips removal when nothing is pending; zero is the "none" value.
    if (loadDeadline_)
        g_source_remove(loadDeadline_);
    loadDeadline_ = 0;
}

} // namespace halvorine
