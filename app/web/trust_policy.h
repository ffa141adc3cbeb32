// What the web view may visit and what leaves the app: one predicate for "the local Core", and
// the decisions built on it. No toolkit here. The response (download) decision is the last one;
// the web view wiring that applies them is in core_app_web_policy.cpp.
#pragma once

#include <optional>
#include <string>

namespace halvorine {

// The Core's own pages: "about:blank", blobs the Core's pages made, and http on 127.0.0.1 with
// the base URL's port written out. Comparisons are exact and case-sensitive.
bool isTrustedCoreURL(const std::optional<std::string>& address, const std::string& baseURL);

// Only these schemes are ever handed to the desktop's default handler.
bool opensOutside(const std::string& address);

enum class TargetFrame { Main, Sub, NewWindow };

struct NavigationDecision {
    bool allow = false;       // let the web view follow it
    bool loadInPlace = false; // load the address in the one web view instead
    bool openOutside = false; // hand the address to the desktop's default handler
};

// A navigation the web view asks about. userClicked: the user started it by clicking a link;
// only such a navigation may open anything outside, so a frame's own loads never do.
NavigationDecision decideNavigation(const std::string& address, TargetFrame target,
                                    bool userClicked, const std::string& baseURL);

// A request for a new window (script-opened and similar): never a second window.
NavigationDecision decideNewWindow(const std::string& address, bool userClicked,
                                   const std::string& baseURL);

// A main-frame response from the Core that is a download: saved natively, not in the web view.
bool isCoreDownload(const std::string& contentDisposition, const std::string& mimeType,
                    bool mainFrame, bool trustedAddress);

// The name the save dialog proposes for a suggested file name.
std::string proposedSaveName(const std::string& suggestedName);

// The script that hands the session to the page at the start of every main-frame document;
// empty when an argument cannot be encoded.
std::string sessionHandoffScript(const std::string& baseURL, const std::string& sessionToken);

} // namespace halvorine
