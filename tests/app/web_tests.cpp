// The web interface against the stand-in: the hand-off, load retries, the navigation policy and
// export downloads, with real page loads under the test display.
#include "web_fixture.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace json = boost::json;
namespace fs = std::filesystem;

namespace {

const char kWaitingTitle[] = "Halvorine Core \u2014 Waiting for local service";
const char kAwkwardToken[] = "q\"uote\\back é ☃ </script> \u2028end";

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> temporaryCopies() {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(g_get_tmp_dir()))
        if (entry.path().filename().string().rfind("Halvorine-", 0) == 0)
            found.push_back(entry.path().string());
    return found;
}

} // namespace

TEST_F(WebFixture, ThePageReceivesExactlyTheSessionToken) {
    signInAndLoad({"--next-token", kAwkwardToken});
    EXPECT_EQ(app->window->get_title(), "Halvorine Core");
    auto report = reports().at(0).as_object();
    EXPECT_EQ(report.at("page").as_string(), "/");
    EXPECT_EQ(report.at("token").as_string(), kAwkwardToken);
    EXPECT_EQ(report.at("initialized").as_string(), "1");

    // Removed by the page, not handed over again on reload.
    evaluate("sessionStorage.removeItem('sc-token'); 'ok'");
    app->reloadCoreInterface();
    auto reloaded = waitForReport(2);
    EXPECT_EQ(reloaded.at("page").as_string(), "/");
    EXPECT_FALSE(reloaded.at("token_present").as_bool());
}

TEST_F(WebFixture, AnotherOriginReceivesNothing) {
    signInAndLoad();
    // Let the policy through to the agent's origin: the hand-off still knows only the Core's.
    app->baseURL = core->agentUrl();
    webkit_web_view_load_uri(app->fullWebView, core->agentUrl("/foreign").c_str());
    auto report = waitForReport(2);
    EXPECT_EQ(report.at("page").as_string(), "/foreign");
    EXPECT_FALSE(report.at("token_present").as_bool());
}

TEST_F(WebFixture, FailedLoadsWaitAndRetryUntilThePageComes) {
    signInAndLoad();
    const json::object down{{"rules", json::array{json::object{{"path", "/"}, {"close", true}}}}};
    core->control(down);
    app->reloadCoreInterface();
    ASSERT_TRUE(waitForTitle(kWaitingTitle));
    for (int retry = 1; retry <= 2; ++retry) {
        ASSERT_TRUE(iterateUntil([&] { return scheduler.pending().size() == 1; }));
        EXPECT_EQ(scheduler.pending().front(), 6000u);
        const size_t before = requestsTo("/").size();
        scheduler.advance(5999);
        settle(100);
        EXPECT_EQ(requestsTo("/").size(), before) << "not before 6 s";
        scheduler.advance(1);
        ASSERT_TRUE(waitForRequests("/", before + 1));
        ASSERT_TRUE(iterateUntil([&] { return app->webRecoveryAttempts == retry + 1; }));
        EXPECT_EQ(std::string(app->window->get_title()), kWaitingTitle);
    }
    core->control({{"rules", json::array()}}); // the Core answers again
    ASSERT_TRUE(iterateUntil([&] { return scheduler.pending().size() == 1; }));
    scheduler.advance(6000);
    ASSERT_TRUE(waitForTitle("Halvorine Core"));
    EXPECT_EQ(app->webRecoveryAttempts, 0);

    // After ten failures in a row the rhythm slows to 20 s.
    core->control(down);
    app->webRecoveryAttempts = 10;
    app->reloadCoreInterface();
    ASSERT_TRUE(iterateUntil([&] { return scheduler.pending().size() == 1; }));
    EXPECT_EQ(scheduler.pending().front(), 20000u);
}

TEST_F(WebFixture, LinksStayOnTheCoreOrGoToTheDefaultHandler) {
    signInAndLoad();
    const std::string home = currentAddress();

    click("other-port");
    settle(500);
    EXPECT_EQ(currentAddress(), home);
    click("https");
    click("mailto");
    ASSERT_TRUE(iterateUntil([&] { return uris.opened.size() == 2; }));
    EXPECT_EQ(uris.opened, (std::vector<std::string>{"https://example.org/halvorine",
                                                     "mailto:support@example.org"}));
    EXPECT_EQ(currentAddress(), home);

    click("blank"); // target=_blank: the same view, no second window
    auto second = waitForReport(2);
    EXPECT_EQ(second.at("page").as_string(), "/second");
    EXPECT_EQ(application->get_windows().size(), 1u);

    webkit_web_view_load_uri(app->fullWebView, core->coreUrl("/frame").c_str());
    auto framed = waitForReport(3);
    EXPECT_EQ(framed.at("page").as_string(), "/frame");
    settle(500);
    EXPECT_EQ(uris.opened.size(), 2u) << "a frame's https page opens nothing";
    for (const auto& entry : core->log())
        EXPECT_NE(entry.at("path").as_string(), "/foreign") << "another origin's frame loaded";
}

TEST_F(WebFixture, AnExportIsFetchedAgainWithTheBearerAndSaved) {
    signInAndLoad();
    const std::string exportPath = "/api/v1/exports/library.zip";
    evaluate("document.getElementById('export').click(); 'ok'");
    ASSERT_TRUE(iterateUntil([&] { return alerts.saveRequests.size() == 1; }));
    EXPECT_EQ(alerts.saveRequests.front().proposedName, "Halvorine Library.zip");
    auto fetched = requestsTo(exportPath);
    ASSERT_EQ(fetched.size(), 2u);
    EXPECT_TRUE(fetched[0].as_object().contains("query_token")); // the web view's own
    EXPECT_EQ(fetched[1].at("headers").at("Authorization").as_string(),
              "Bearer " + app->sessionToken);
    EXPECT_EQ(temporaryCopies().size(), 1u);
    EXPECT_EQ(app->window->get_title(), "Halvorine Core") << "the cancelled response is no failure";

    const std::string served =
        testing_support::httpRequest("GET", core->coreUrl(exportPath), "",
                                     {{"Authorization", "Bearer " + app->sessionToken}})
            .body;
    const std::string destination = home + "/export.zip";
    std::ofstream(destination) << "an older file";
    auto save = std::move(alerts.saveRequests.front());
    alerts.saveRequests.pop_front();
    save.chosen(destination);
    EXPECT_EQ(readFile(destination), served);
    EXPECT_TRUE(temporaryCopies().empty());

    // Cancelled: nothing saved, nothing left behind.
    evaluate("document.getElementById('export').click(); 'ok'");
    ASSERT_TRUE(iterateUntil([&] { return alerts.saveRequests.size() == 1; }));
    alerts.saveRequests.front().chosen(std::nullopt);
    alerts.saveRequests.clear();
    EXPECT_TRUE(temporaryCopies().empty());

    // The native fetch refused: nothing at all is shown.
    core->control({{"rules", json::array{json::object{
                                 {"path", exportPath}, {"status", 401}, {"after", 1}}}}});
    evaluate("document.getElementById('export').click(); 'ok'");
    ASSERT_TRUE(waitForRequests(exportPath, 7));
    settle(500);
    EXPECT_TRUE(alerts.saveRequests.empty());
    EXPECT_TRUE(alerts.shown.empty());
    EXPECT_TRUE(temporaryCopies().empty());
}

TEST_F(WebFixture, ANonLocalBaseURLKeepsTheNativeScreens) {
    app->authenticated = true;
    app->sessionToken = "t";
    app->baseURL = "http://localhost:18080";
    app->showReravuVavivuInterface();
    EXPECT_EQ(app->fullWebView, nullptr);
    EXPECT_EQ(message(), "Core browser requires a local-only server address.");
}
