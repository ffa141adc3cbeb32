// Finding the Core: what each answer leads to, and the retry rhythm.
#include "connection_fixture.h"

namespace json = boost::json;

namespace {

// The message for a probe that got no usable answer and will retry.
const char kWaiting[] = "Waiting for local Core service\u2026";

// Builds a rule that makes the test Core answer the auth state path with this status and this raw
// body.
json::object forcedState(int status, const char* raw) {
    return {{"path", "/api/v1/auth/state"}, {"status", status}, {"raw", raw}};
}

} // namespace

TEST_F(ConnectionFixture, AConfiguredCoreLeadsToSignIn) {
    startCore({"--user", "admin:pw"});
    secrets.data = R"({"username": "admin", "password": "pw"})";
    app->probeWithPort(core->corePort(), false);
    ASSERT_TRUE(iterateUntil([&] { return app->authenticated; }));
    EXPECT_EQ(requestsTo("/api/v1/auth/login").size(), 1u);
    EXPECT_TRUE(alerts.shown.empty());
    EXPECT_EQ(app->baseURL, core->coreUrl());
}

TEST_F(ConnectionFixture, AnUnconfiguredCoreLeadsToTheSetupAlert) {
    startCore();
    // A false flag, a missing flag and a null flag all count as not configured.
    for (const char* state : {R"({"configured": false})", "{}", R"({"configured": null})"}) {
        SCOPED_TRACE(state);
        core->control({{"rules", json::array{forcedState(200, state)}}});
        app->probeWithPort(core->corePort(), false);
        ASSERT_TRUE(waitForMessage("First-time Core setup required."));
        ASSERT_EQ(alerts.shown.size(), 1u);
        EXPECT_EQ(alerts.shown.front().alert.message, "Set up Halvorine Core");
        EXPECT_EQ(alerts.shown.front().alert.buttons,
                  (std::vector<std::string>{"Set Up Core", "Not Now"}));
        // Button index 1 is Not Now. Clearing the message lets the next round's waitForMessage see
        // that round's own text.
        alerts.answer(1); // Not Now: nothing more
        app->setMessage(std::string());
    }
    // Declining setup counts no probe, schedules no retry and sends no bootstrap.
    EXPECT_EQ(app->probeCount, 0);
    EXPECT_TRUE(scheduler.pending().empty());
    EXPECT_TRUE(requestsTo("/api/v1/auth/bootstrap").empty());
}

TEST_F(ConnectionFixture, AnythingButAnObjectWith200IsNotAnAnswer) {
    startCore();
    // A 503 even with a good body, a 200 carrying an array, and a 200 with an empty body.
    const json::object answers[] = {forcedState(503, R"({"configured": true})"),
                                    forcedState(200, "[true]"), forcedState(200, "")};
    for (const auto& rule : answers) {
        app->setMessage(std::string());
        core->control({{"rules", json::array{rule}}});
        app->probeWithPort(core->corePort(), false);
        ASSERT_TRUE(waitForMessage(kWaiting));
    }
    EXPECT_EQ(app->probeCount, 3);
    // Each non-answer schedules one 6000 ms retry, so three retries are pending after three
    // probes.
    EXPECT_EQ(scheduler.pending(), (std::vector<unsigned long>{6000, 6000, 6000}));
    EXPECT_FALSE(app->authenticated);
    EXPECT_TRUE(alerts.shown.empty());
}

TEST_F(ConnectionFixture, AFailedProbeWithFallbackTriesTheDevelopmentPortSilently) {
    app->probeWithPort(1, true); // nothing listens on 1; the fallback goes to 18080
    ASSERT_TRUE(iterateUntil([&] { return app->baseURL == "http://127.0.0.1:18080"; }));
    EXPECT_EQ(app->probeCount, 0);
}

// Retries go to 18080 (the port the failed probe's base URL does not name as 8080), so this
// stand-in listens there.
TEST_F(ConnectionFixture, RetriesComeEverySixSecondsTwentyTimesThenEveryEighteen) {
    // Every state request gets a 503, so each probe fails and schedules the next one.
    startCore({"--port", "18080", "--rule", R"({"path": "/api/v1/auth/state", "status": 503})"});
    app->probeWithPort(18080, false);
    for (int retry = 0; retry < 23; ++retry) {
        ASSERT_TRUE(waitForRequests("/api/v1/auth/state", size_t(retry) + 1));
        ASSERT_TRUE(iterateUntil([&] { return scheduler.pending().size() == 1; }));
        // Retries 0 to 19 wait 6000 ms and retries 20 to 22 wait 18000 ms, so the 23 retries are
        // twenty short waits and three long ones.
        const unsigned long expected = retry < 20 ? 6000 : 18000;
        ASSERT_EQ(scheduler.pending().front(), expected) << "retry " << retry;
        // Advancing one millisecond short of the delay must not send the next request; the last
        // millisecond sends it.
        scheduler.advance(unsigned(expected) - 1);
        EXPECT_EQ(requestsTo("/api/v1/auth/state").size(), size_t(retry) + 1) << "not yet";
        scheduler.advance(1);
    }
    EXPECT_EQ(app->probeCount, 23);
    EXPECT_EQ(message(), kWaiting);
}

TEST_F(ConnectionFixture, AfterSignInARetrySendsNothingAndAFailureSchedulesNone) {
    startCore({"--port", "18080", "--rule", R"({"path": "/api/v1/auth/state", "status": 503})"});
    app->probeWithPort(18080, false);
    ASSERT_TRUE(iterateUntil([&] { return scheduler.pending().size() == 1; }));
    // Set while the first retry is still pending, so when that retry fires it must send nothing.
    app->authenticated = true;
    scheduler.advance(6000);
    settle(200);
    EXPECT_EQ(requestsTo("/api/v1/auth/state").size(), 1u);

    app->setMessage(std::string());
    // A failed probe while authenticated still shows the waiting message and counts, but schedules
    // no retry.
    app->probeWithPort(18080, false);
    ASSERT_TRUE(waitForMessage(kWaiting));
    EXPECT_TRUE(scheduler.pending().empty());
    EXPECT_EQ(app->probeCount, 1);
}
