// Where the web view may go: navigations and new-window requests. (Download responses are
// decided in core_app_export.cpp.) The rules themselves are in trust_policy.h.
//
// The engine does not say whether a navigation comes from the main frame or a sub-frame. So
// that a sub-frame can never open anything outside, only a navigation the user started by
// clicking a link, or a window the user's click asked for, may go to the default handler; the
// loads a frame makes by itself (an iframe's source, redirects, script navigations) never do.
// Every untrusted load is cancelled, so a sub-frame only ever holds the Core's own pages.
#include "shell/core_app.h"
#include "web/trust_policy.h"

#include <webkit/webkit.h>

namespace halvorine {
namespace {

bool startedByAClick(WebKitNavigationAction* action) {
    return webkit_navigation_action_get_navigation_type(action) ==
               WEBKIT_NAVIGATION_TYPE_LINK_CLICKED &&
           webkit_navigation_action_is_user_gesture(action);
}

std::string addressOf(WebKitNavigationAction* action) {
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    return uri ? uri : "";
}

} // namespace

void CoreApp::decidePolicy(WebKitPolicyDecision* decision, int type) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        decideResponsePolicy(decision);
        return;
    }
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const std::string address = addressOf(action);
    const TargetFrame target = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION
                                   ? TargetFrame::NewWindow
                                   : TargetFrame::Main;
    const NavigationDecision verdict =
        decideNavigation(address, target, startedByAClick(action), baseURL);
    if (verdict.allow) {
        webkit_policy_decision_use(decision);
        return;
    }
    webkit_policy_decision_ignore(decision);
    if (verdict.loadInPlace && fullWebView)
        webkit_web_view_load_request(fullWebView, webkit_navigation_action_get_request(action));
    if (verdict.openOutside)
        services_.uris.open(address);
}

void CoreApp::requestNewWindow(WebKitNavigationAction* action) {
    const std::string address = addressOf(action);
    const NavigationDecision verdict =
        decideNewWindow(address, webkit_navigation_action_is_user_gesture(action), baseURL);
    if (verdict.loadInPlace && fullWebView)
        webkit_web_view_load_request(fullWebView, webkit_navigation_action_get_request(action));
    if (verdict.openOutside)
        services_.uris.open(address);
}

} // namespace halvorine
