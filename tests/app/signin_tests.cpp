// First-run setup and sign-in against the stand-in Core.
#include "connection_fixture.h"

#include "core/master_token.h"

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace json = boost::json;

namespace {

// The texts the app shows for the sign-in and setup outcomes checked below.
const char kSignInFailed[] = "Local admin sign-in failed; check credentials and Core status.";
const char kUnsafe[] = "Local setup credential has unsafe permissions or is missing.";
const char kUnavailable[] = "Local setup credential is unavailable.";

// Builds a rule that forces the login path's body and status, 200 unless given.
json::object forcedLogin(const char* raw, int status = 200) {
    return {{"path", "/api/v1/auth/login"}, {"status", status}, {"raw", raw}};
}

} // namespace

TEST_F(ConnectionFixture, SetupCreatesTheAdministratorStoresItAndSignsIn) {
    startCore();
    app->sessionToken = "an-old-session"; // the bootstrap must carry the master token anyway
    // Showing setup raises the alert; answer 0 is Set Up Core.
    app->showFirstRunSetup();
    ASSERT_EQ(alerts.shown.size(), 1u);
    alerts.answer(0);
    ASSERT_TRUE(iterateUntil([&] { return app->authenticated; }));

    auto bootstrap = requestsTo("/api/v1/auth/bootstrap");
    ASSERT_EQ(bootstrap.size(), 1u);
    // The bootstrap is authorized with the master token the test Core keeps in its file, not with
    // the session token.
    EXPECT_EQ(bootstrap[0].at("headers").at("Authorization").as_string(),
              "Bearer " + core->masterToken());
    auto body = json::parse(bootstrap[0].at("body").as_string()).as_object();
    const std::string password(body.at("password").as_string());
    // The generated password is 48 characters long. It is removed so the rest of the body can be
    // compared exactly.
    EXPECT_EQ(password.size(), 48u);
    body.erase("password");
    EXPECT_EQ(body, json::parse(R"({"username": "admin", "display_name": "Local Administrator",
                                    "role": "admin", "enabled": true, "zones": []})"));

    ASSERT_TRUE(secrets.data);
    // The stored item holds the same generated password that was sent with the bootstrap.
    EXPECT_EQ(json::parse(*secrets.data),
              json::value({{"username", "admin"}, {"password", password}}));
    auto login = requestsTo("/api/v1/auth/login");
    ASSERT_EQ(login.size(), 1u);
    // The login carries no Authorization header, even though a session token was set before setup.
    EXPECT_FALSE(login[0].at("headers").as_object().contains("Authorization"));
    EXPECT_EQ(secrets.writes, 1) << "signed in without saving again";
    // The session token comes from the login, not from the master token.
    EXPECT_NE(app->sessionToken, core->masterToken());
    EXPECT_FALSE(app->sessionToken.empty());
}

TEST_F(ConnectionFixture, NotNowDoesNothing) {
    startCore();
    app->showFirstRunSetup();
    alerts.answer(1);
    settle(100);
    // Not Now sends no request and leaves the starting message as it was.
    EXPECT_TRUE(core->log().empty());
    EXPECT_EQ(message(), "Starting\u2026");
}

TEST_F(ConnectionFixture, AnUnsafeMasterTokenFileIsRefused) {
    startCore();
    const std::string path = core->masterTokenPath();
    const std::string good = core->masterToken();
    // Each attempt clears the message, answers Set Up Core and checks the message at once, with no
    // request to wait for.
    auto attempt = [&](const char* expected) {
        app->setMessage(std::string());
        app->showFirstRunSetup();
        alerts.answer(0);
        EXPECT_EQ(message(), expected);
    };
    // The file is refused if the group or others have any access at all; only 0600 passes.
    for (mode_t mode : {0640, 0604, 0660}) {
        chmod(path.c_str(), mode);
        attempt(kUnsafe);
    }
    chmod(path.c_str(), 0600);
    std::filesystem::rename(path, path + ".real");
    // A symbolic link is refused even when it points to a 0600 file.
    std::filesystem::create_symlink(path + ".real", path);
    attempt(kUnsafe);
    std::filesystem::remove(path);
    std::filesystem::create_directory(path);
    attempt(kUnsafe);
    std::filesystem::remove(path);
    attempt(kUnsafe); // missing
    std::filesystem::rename(path + ".real", path);
    // A file owned by another user is refused. Ownership is given back afterwards so the real
    // token can be used.
    ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
    attempt(kUnsafe);
    ASSERT_EQ(chown(path.c_str(), geteuid(), getegid()), 0);

    // A token of 31 characters is too short and counts as unavailable rather than unsafe.
    std::ofstream(path) << good.substr(0, 31);
    attempt(kUnavailable);
    // None of the refusals above sent anything.
    EXPECT_TRUE(core->log().empty()) << "nothing is sent for a refused token";

    // 32 characters, blank lines around: accepted and trimmed (the stand-in knows another).
    std::ofstream(path) << "\n\n  " << std::string(32, 'x') << "  \n\n";
    app->showFirstRunSetup();
    alerts.answer(0);
    // The test Core expects its own token, so the trimmed 32 x's are refused, setup fails and no
    // session token is left.
    ASSERT_TRUE(waitForMessage("Core administrator setup failed; inspect local diagnostics."));
    auto bootstrap = requestsTo("/api/v1/auth/bootstrap");
    ASSERT_EQ(bootstrap.size(), 1u);
    EXPECT_EQ(bootstrap[0].at("headers").at("Authorization").as_string(),
              "Bearer " + std::string(32, 'x'));
    EXPECT_EQ(app->sessionToken, "");
}

TEST_F(ConnectionFixture, OnlyA200BootstrapCountsAndAStoreFailureIsReported) {
    // Only the first bootstrap gets a 201; the second one goes through.
    startCore({"--rule", R"({"path": "/api/v1/auth/bootstrap", "status": 201, "times": 1})"});
    app->showFirstRunSetup();
    alerts.answer(0);
    ASSERT_TRUE(waitForMessage("Core administrator setup failed; inspect local diagnostics."));
    EXPECT_EQ(app->sessionToken, "");

    // The bootstrap succeeds but the store fails, so the app reports the failure and does not sign
    // in.
    secrets.writeFailure = halvorine::SecretStoreError::Locked;
    app->showFirstRunSetup();
    alerts.answer(0);
    ASSERT_TRUE(waitForMessage("Core administrator created; Keychain storage failed."));
    EXPECT_FALSE(app->authenticated);
    EXPECT_TRUE(requestsTo("/api/v1/auth/login").empty());
}

TEST_F(ConnectionFixture, SignInNeedsA200AnAdminRoleAndAToken) {
    startCore();
    // A wrong role, a role with a capital letter, a missing token, an empty token, a user that is
    // not an object and a numeric token: each of these must fail.
    const char* replies[] = {
        R"({"token": "t", "user": {"role": "user"}})",
        R"({"token": "t", "user": {"role": "Admin"}})",
        R"({"user": {"role": "admin"}})",
        R"({"token": "", "user": {"role": "admin"}})",
        R"({"token": "t", "user": "admin"})",
        R"({"token": 5, "user": {"role": "admin"}})",
    };
    for (const char* reply : replies) {
        SCOPED_TRACE(reply);
        core->control({{"rules", json::array{forcedLogin(reply)}}});
        app->setMessage(std::string());
        app->authenticateUsername("admin", "pw", false);
        // The connecting message is set during the call itself, before any reply arrives.
        EXPECT_EQ(message(), "Connecting local administrator\u2026");
        ASSERT_TRUE(waitForMessage(kSignInFailed));
        EXPECT_FALSE(app->authenticated);
        EXPECT_FALSE(app->authenticating);
    }
    core->control(
        {{"rules", json::array{forcedLogin(R"({"token": "t", "user": {"role": "admin"}})", 201)}}});
    app->authenticateUsername("admin", "pw", false);
    ASSERT_TRUE(waitForMessage(kSignInFailed));

    core->control(
        {{"rules", json::array{forcedLogin(R"({"token": "good", "user": {"role": "admin"}})")}}});
    app->authenticateUsername("admin", "pw", false);
    ASSERT_TRUE(iterateUntil([&] { return app->authenticated; }));
    EXPECT_EQ(app->sessionToken, "good");
    // With the last argument false, a successful sign-in writes nothing to the store.
    EXPECT_EQ(secrets.writes, 0);
}

TEST_F(ConnectionFixture, AnOutstandingSignInRefusesASecondAndThePanel) {
    // A 300 ms delay on login keeps the first sign-in outstanding while the next calls are made.
    startCore(
        {"--user", "admin:pw", "--rule", R"({"path": "/api/v1/auth/login", "delay_ms": 300})"});
    app->authenticateUsername("admin", "pw", false);
    app->authenticateUsername("admin", "other", true);
    app->showLoginPanel();
    // Neither the second sign-in nor the panel raised an alert, and only one login was sent.
    EXPECT_TRUE(alerts.shown.empty());
    ASSERT_TRUE(iterateUntil([&] { return app->authenticated; }));
    EXPECT_EQ(requestsTo("/api/v1/auth/login").size(), 1u);
    EXPECT_EQ(secrets.writes, 0);
}

TEST_F(ConnectionFixture, TheLoginPanelSavesWhatSignsIn) {
    startCore({"--user", "admin:right"});
    app->showLoginPanel();
    ASSERT_EQ(alerts.shown.size(), 1u);
    const auto& panel = alerts.shown.front().alert;
    EXPECT_EQ(panel.message, "Connect local Core administrator");
    EXPECT_EQ(panel.buttons, (std::vector<std::string>{"Connect Admin", "Not Now"}));
    ASSERT_TRUE(panel.loginFields);
    EXPECT_EQ(panel.loginFields->usernamePlaceholder, "Administrator username");
    EXPECT_EQ(panel.loginFields->passwordPlaceholder, "Administrator password");
    // A field left empty sends no request.
    alerts.answer(0, "admin", ""); // a field left empty: nothing
    settle(50);
    EXPECT_TRUE(core->log().empty());

    // A failed save leaves the app signed out with no session token.
    secrets.writeFailure = halvorine::SecretStoreError::Failed;
    app->showLoginPanel();
    alerts.answer(0, "admin", "right");
    ASSERT_TRUE(
        waitForMessage("Cannot save Keychain credentials. Fix local Keychain before auto-login."));
    EXPECT_FALSE(app->authenticated);
    EXPECT_EQ(app->sessionToken, "");

    secrets.writeFailure.reset();
    app->showLoginPanel();
    alerts.answer(0, "admin", "right");
    ASSERT_TRUE(iterateUntil([&] { return app->authenticated; }));
    // The stored item holds exactly the credentials that signed in.
    EXPECT_EQ(json::parse(*secrets.data),
              json::parse(R"({"username":"admin","password":"right"})"));
}

TEST_F(ConnectionFixture, AnUnusableStoredItemLeadsToThePanel) {
    startCore({"--user", "admin:pw"});
    // No item, an empty password, text that is not JSON and an array: each one is unusable.
    const std::optional<std::string> items[] = {
        std::nullopt, std::string(R"({"username": "admin", "password": ""})"),
        std::string("not json"), std::string(R"(["admin", "pw"])")};
    for (const auto& item : items) {
        secrets.data = item;
        app->setMessage(std::string());
        app->autoAuthenticate();
        // The message and the panel both appear during the call itself.
        EXPECT_EQ(message(), "Choose Connect Admin once to enable automatic local login.");
        ASSERT_EQ(alerts.shown.size(), 1u);
        alerts.answer(1);
    }
    secrets.data.reset();
    // A locked store shows one alert and sends no request.
    secrets.readFailure = halvorine::SecretStoreError::Locked;
    app->autoAuthenticate();
    EXPECT_EQ(alerts.shown.size(), 1u);
    settle(50);
    EXPECT_TRUE(core->log().empty());
}
