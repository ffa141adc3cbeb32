/*
 * Implements the trust predicate and the decisions built on it as plain string tests, using GLib's
 * URI parser and Boost.JSON, with no web view involved. isTrustedCoreURL is the shared gate:
 * decideNavigation and decideNewWindow ask it first, keep a trusted address in the one view, and
 * otherwise let opensOutside plus a user click decide whether the address goes to the desktop.
 * isCoreDownload and proposedSaveName serve saving a download, and sessionHandoffScript builds the
 * script that puts the token into the page's sessionStorage, embedding both strings as JSON.
 */
#include "web/trust_policy.h"

#include <boost/json.hpp>
#include <glib.h>

namespace halvorine {
namespace {

bool startsWith(const std::string& text, const std::string& prefix) {
    // If the text is shorter than the prefix, the whole text is compared against the prefix and
    // they differ, so "abc" does not start with "abcd".
    return text.compare(0, prefix.size(), prefix) == 0;
}

std::string schemeOf(const std::string& address) {
    // No lower-casing is done: "HTTPS:x" gives "HTTPS", which does not equal "https".
    const auto colon = address.find(':');
    return colon == std::string::npos ? std::string() : address.substr(0, colon);
}

// The explicit port of an http address on 127.0.0.1, or -1.
int explicitLoopbackPort(const std::string& address) {
    GUri* uri = g_uri_parse(address.c_str(), G_URI_FLAGS_ENCODED, nullptr);
    if (!uri)
        return -1;
    int port = -1;
    const char* host = g_uri_get_host(uri);
    // GUri lower-cases the scheme, so the address's own text decides that it is "http".
    if (startsWith(address, "http://") && host && std::string(host) == "127.0.0.1" &&
        !g_uri_get_userinfo(uri))
        port = g_uri_get_port(uri);
    g_uri_unref(uri);
    return port;
}

std::string jsonArrayOf(const std::string& value) {
    // A one-element JSON array; the script reads it with [0], and serializing escapes any quotes
    // and backslashes in the value.
    return boost::json::serialize(boost::json::array{boost::json::string(value)});
}

} // namespace

bool isTrustedCoreURL(const std::optional<std::string>& address, const std::string& baseURL) {
    if (!address)
        return false;
    const std::string scheme = schemeOf(*address);
    if (scheme == "about")
        return *address == "about:blank";
    if (scheme == "blob")
        return startsWith(*address, "blob:" + baseURL + "/");
    const int port = explicitLoopbackPort(*address);
    return port > 0 && port == explicitLoopbackPort(baseURL);
}

bool opensOutside(const std::string& address) {
    const std::string scheme = schemeOf(address);
    return scheme == "https" || scheme == "mailto";
}

NavigationDecision decideNavigation(const std::string& address, TargetFrame target,
                                    bool userClicked, const std::string& baseURL) {
    NavigationDecision decision;
    if (isTrustedCoreURL(address, baseURL)) {
        // A trusted new-window action is ignored here and loaded in the one view instead.
        decision.allow = target != TargetFrame::NewWindow;
        decision.loadInPlace = target == TargetFrame::NewWindow;
        return decision;
    }
    decision.openOutside = target != TargetFrame::Sub && userClicked && opensOutside(address);
    return decision;
}

NavigationDecision decideNewWindow(const std::string& address, bool userClicked,
                                   const std::string& baseURL) {
    NavigationDecision decision;
    if (isTrustedCoreURL(address, baseURL))
        decision.loadInPlace = true;
    else
        decision.openOutside = userClicked && opensOutside(address);
    return decision;
}

bool isCoreDownload(const std::string& contentDisposition, const std::string& mimeType,
                    bool mainFrame, bool trustedAddress) {
    gchar* lowered = g_ascii_strdown(contentDisposition.c_str(), -1);
    // Lower-casing lets "Attachment; filename=x" match; "inline" does not.
    const bool attachment = startsWith(lowered, "attachment");
    g_free(lowered);
    return mainFrame && (attachment || mimeType == "application/zip") && trustedAddress;
}

std::string proposedSaveName(const std::string& suggestedName) {
    const auto slash = suggestedName.find_last_of('/');
    // "a/b/c.zip" gives "c.zip"; "dir/" leaves nothing, so the default name is used.
    std::string name = slash == std::string::npos ? suggestedName : suggestedName.substr(slash + 1);
    return name.empty() ? "Halvorine Export.zip" : name;
}

std::string sessionHandoffScript(const std::string& baseURL, const std::string& sessionToken) {
    const std::string origin = jsonArrayOf(baseURL);
    const std::string token = jsonArrayOf(sessionToken);
    if (origin.empty() || token.empty())
        return "";
    // The script does nothing unless the page's origin equals the base URL. The marker key means
    // the token is written once per tab session.
    return "(function(){if(location.origin!==(" + origin +
           ")[0])return;var k='halvorine-native-session-initialized';if(sessionStorage.getItem(k))"
           "return;sessionStorage.setItem(k,'1');sessionStorage.setItem('sc-token',(" +
           token + ")[0]);})();";
}

} // namespace halvorine
