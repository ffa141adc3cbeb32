// Signing in as the Core's administrator: automatically with the stored credentials, or once
// through the login panel.
#include "core/credentials.h"
#include "core/json_values.h"
#include "shell/core_app.h"

namespace halvorine {

void CoreApp::autoAuthenticate() {
    // A store error (locked, no item, unavailable) and unparseable data both lead to the login
    // panel.
    auto stored = services_.secrets.read();
    std::optional<Credentials> credentials;
    if (auto* data = std::get_if<std::string>(&stored))
        credentials = parseCredentials(*data);
    if (!credentials) {
        setMessage(std::string("Choose Connect Admin once to enable automatic local login."));
        showLoginPanel();
        return;
    }
    authenticateUsername(credentials->username, credentials->password, false);
}

void CoreApp::showLoginPanel() {
    // No panel while a login is pending, so a second login cannot race the first.
    if (authenticating)
        return;
    Alert alert{"Connect local Core administrator",
                "One-time setup. Credentials remain in this Mac's Keychain and allow automatic "
                "app login at later starts. Remote users still sign in separately.",
                {"Connect Admin", "Not Now"},
                LoginFields{"Administrator username", "Administrator password"}};
    services_.alerts.present(alert, [this](const AlertAnswer& answer) {
        // Empty fields or any other button drop the answer silently; save is true so these become
        // the stored credentials once the login succeeds.
        if (answer.button == 0 && !answer.username.empty() && !answer.password.empty())
            authenticateUsername(answer.username, answer.password, true);
    });
}

void CoreApp::authenticateUsername(const std::string& username, const std::string& password,
                                   bool save) {
    // A single-flight guard: a call made while one is pending is dropped, not queued.
    if (authenticating)
        return;
    authenticating = true;
    setMessage(std::string("Connecting local administrator\u2026"));
    boost::json::object body{{"username", username}, {"password", password}};
    request("/api/v1/auth/login", std::string("POST"), boost::json::value(body), false,
            [this, username, password, save](JsonReply answer) {
                // Reset before any check, so every outcome, failure included, allows a new
                // attempt.
                authenticating = false;
                const auto* reply = answer.reply ? answer.reply->if_object() : nullptr;
                const auto* user = reply ? objectAt(*reply, "user") : nullptr;
                const std::string token = reply ? Str(*reply, "token") : "";
                const std::string role = user ? Str(*user, "role") : "";
                // Success needs status 200, a non-empty token and a user whose role is exactly
                // "admin"; a missing user object gives an empty role and fails.
                if (answer.status != 200 || token.empty() || role != "admin") {
                    setMessage(std::string(
                        "Local admin sign-in failed; check credentials and Core status."));
                    return;
                }
                // A failed save leaves the app signed out even though the Core accepted the login.
                if (save && !SaveCredentials(services_.secrets, username, password)) {
                    setMessage(std::string(
                        "Cannot save Keychain credentials. Fix local Keychain before auto-login."));
                    return;
                }
                // Set only here, so later authorized requests carry this session's token.
                sessionToken = token;
                authenticated = true;
                showReravuVavivuInterface();
            });
}

} // namespace halvorine
