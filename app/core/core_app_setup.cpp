// First run: the Core's administrator, created with a password nobody types.
#include "core/credentials.h"
#include "core/master_token.h"
#include "shell/core_app.h"
#include "shell/resources.h"

namespace halvorine {

// True when the store reports no error; the compact JSON written here is what autoAuthenticate
// later parses back.
bool SaveCredentials(SecretStore& secrets, const std::string& username,
                     const std::string& password) {
    return !secrets.write(credentialsJson({username, password})).has_value();
}

void CoreApp::showFirstRunSetup() {
    Alert alert{"Set up Halvorine Core",
                "This is the first launch of the isolated Core service. Create its local "
                "administrator using a machine-generated password, stored in this Mac's "
                "Keychain. Remote clients will still require authentication.",
                {"Set Up Core", "Not Now"},
                std::nullopt};
    services_.alerts.present(alert, [this](const AlertAnswer& answer) {
        // Any answer but the first button, dismissal (-1) included, leaves setup undone without a
        // message.
        if (answer.button != 0)
            return;
        // The token is read only after the user agrees; Unsafe and Unavailable get separate
        // messages.
        auto token = readMasterToken(masterTokenPath(isInstalledRuntime()));
        if (auto* error = std::get_if<MasterTokenError>(&token)) {
            setMessage(std::string(*error == MasterTokenError::Unsafe
                                       ? "Local setup credential has unsafe permissions or is "
                                         "missing."
                                       : "Local setup credential is unavailable."));
            return;
        }
        // Made after the token check, so a missing token never costs a password.
        auto password = generatePassword();
        if (!password) {
            setMessage(std::string("Secure password generator is unavailable."));
            return;
        }
        boost::json::object body{{"username", "admin"},   {"display_name", "Local Administrator"},
                                 {"password", *password}, {"role", "admin"},
                                 {"enabled", true},       {"zones", boost::json::array()}};
        // The master token is the bearer for this one request only.
        sessionToken = std::get<std::string>(token);
        // request reads sessionToken when it builds the call, so the token is set just before and
        // cleared in the reply.
        request(
            "/api/v1/auth/bootstrap", std::string("POST"), boost::json::value(body), true,
            [this, password = *password](JsonReply answer) {
                // Cleared first on every outcome, so the master token never becomes the bearer of
                // a later call.
                sessionToken.clear();
                if (answer.status != 200) {
                    setMessage(
                        std::string("Core administrator setup failed; inspect local diagnostics."));
                    return;
                }
                // Stored before signing in so the next launch can sign in alone; if storing fails
                // the account exists but the app stays signed out.
                if (!SaveCredentials(services_.secrets, "admin", password)) {
                    setMessage(std::string("Core administrator created; Keychain storage failed."));
                    return;
                }
                // save is false because the credentials were just stored.
                authenticateUsername("admin", password, false);
            });
    });
}

} // namespace halvorine
