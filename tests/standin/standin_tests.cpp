// The stand-in Core must hold the Core's rules, or app tests would pass against a lenient fake.
#include "support/standin_process.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace json = boost::json;
using testing_support::httpRequest;
using testing_support::StandinProcess;

namespace {

// A complete, valid bootstrap body; one test erases a field from a copy to get 422.
const json::object kBootstrapBody{{"username", "admin"},  {"display_name", "Local Administrator"},
                                  {"password", "s3cret"}, {"role", "admin"},
                                  {"enabled", true},      {"zones", json::array()}};

std::string bearer(const std::string& token) {
    return "Bearer " + token;
}

// Sends the body with the token as a bearer Authorization header; the body defaults to the full
// valid one.
testing_support::HttpResult bootstrap(const StandinProcess& core, const std::string& token,
                                      const json::object& body = kBootstrapBody) {
    return httpRequest("POST", core.coreUrl("/api/v1/auth/bootstrap"), json::serialize(body),
                       {{"Authorization", bearer(token)}});
}

// Logs in as admin with no Authorization header, so only the password decides the reply.
testing_support::HttpResult login(const StandinProcess& core, const std::string& password) {
    return httpRequest(
        "POST", core.coreUrl("/api/v1/auth/login"),
        json::serialize(json::object{{"username", "admin"}, {"password", password}}));
}

// Queries the unauthenticated state route; at() throws if "configured" is missing from the reply.
bool configured(const StandinProcess& core) {
    auto reply = httpRequest("GET", core.coreUrl("/api/v1/auth/state")).json();
    return reply.at("configured").as_bool();
}

} // namespace

TEST(Standin, MasterTokenFileIsPrivateAndLongEnough) {
    StandinProcess core;
    struct stat st {};
    ASSERT_EQ(lstat(core.masterTokenPath().c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    // Only the owner's read and write bits may be set: mode & 0777 must equal 0600.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_uid, geteuid());
    EXPECT_GE(core.masterToken().size(), 32u);
    EXPECT_EQ(core.masterTokenPath(),
              core.home() + "/Developer/Halvorine-Core-macOS/.runtime-dev/master-token");
}

TEST(Standin, BootstrapThenLoginFollowsTheAuthRules) {
    StandinProcess core;
    // Before bootstrap no user exists, so even the right password gets 401.
    EXPECT_FALSE(configured(core));
    EXPECT_EQ(login(core, "s3cret").status, 401);

    // A wrong master token gets 401 and a body missing "enabled" gets 422, and neither may leave
    // the process configured.
    EXPECT_EQ(bootstrap(core, "not-the-master-token").status, 401);
    json::object incomplete = kBootstrapBody;
    incomplete.erase("enabled");
    EXPECT_EQ(bootstrap(core, core.masterToken(), incomplete).status, 422);
    EXPECT_FALSE(configured(core));

    EXPECT_EQ(bootstrap(core, core.masterToken()).status, 200);
    EXPECT_TRUE(configured(core));
    // Once configured, a second bootstrap with the right master token is a conflict, 409.
    EXPECT_EQ(bootstrap(core, core.masterToken()).status, 409);

    EXPECT_EQ(login(core, "wrong").status, 401);
    auto first = login(core, "s3cret").json();
    auto second = login(core, "s3cret").json();
    auto token = std::string(first.at("token").as_string());
    EXPECT_FALSE(token.empty());
    // Two logins with the same password must each get a different session token.
    EXPECT_NE(token, second.at("token").as_string());
    EXPECT_EQ(first.at("user").at("role").as_string(), "admin");
}

TEST(Standin, EveryOtherRouteNeedsAValidSessionToken) {
    StandinProcess core;
    // signIn supplies the session token used for the valid requests below.
    std::string token = core.signIn();
    const std::string playBody = json::serialize(
        json::object{{"items", json::array{json::object{{"item_id", "alb-001-t01"}}}},
                     {"device", "default"},
                     {"volume", 0.35},
                     {"position_seconds", 0}});
    struct Route {
        const char* method;
        std::string path;
        std::string body;
        int okStatus;
    } routes[] = {
        {"GET", "/api/v1/library/catalogue/albums", "", 200},
        {"GET", "/api/v1/library/catalogue/albums/alb%20003/artwork", "", 200},
        {"GET", "/api/v1/zones", "", 200},
        {"POST", "/api/v1/endpoints/zone%3Aliving%20room/catalogue/queue/play", playBody, 202},
        {"POST", "/api/v1/playback/zone-kitchen/control/pause", "", 200},
        {"GET", "/api/v1/exports/library.zip", "", 200},
    };
    // Each route is tried three ways: no header and a forged bearer token must both get 401, and
    // only the real session token gets the route's own success status; percent-encoded path
    // segments must be routed too.
    for (const auto& route : routes) {
        SCOPED_TRACE(route.path);
        EXPECT_EQ(httpRequest(route.method, core.coreUrl(route.path), route.body).status, 401);
        EXPECT_EQ(httpRequest(route.method, core.coreUrl(route.path), route.body,
                              {{"Authorization", bearer("forged")}})
                      .status,
                  401);
        EXPECT_EQ(httpRequest(route.method, core.coreUrl(route.path), route.body,
                              {{"Authorization", bearer(token)}})
                      .status,
                  route.okStatus);
    }
    // The export route also takes the session token as a query parameter; the reply must be an
    // attachment whose body starts with "PK", the ZIP signature.
    auto exported = httpRequest("GET", core.coreUrl("/api/v1/exports/library.zip?token=" + token));
    EXPECT_EQ(exported.status, 200);
    EXPECT_EQ(exported.headers["Content-Disposition"].rfind("attachment", 0), 0u);
    EXPECT_EQ(exported.body.substr(0, 2), "PK");
}

TEST(Standin, PlayRefusesAMisshapenBodyWithAListOfProblems) {
    StandinProcess core;
    std::string token = core.signIn();
    auto reply = httpRequest(
        "POST", core.coreUrl("/api/v1/endpoints/zone-study/catalogue/queue/play"),
        json::serialize(json::object{{"items", json::array{json::object{{"variant_id", 3}}}}}),
        {{"Authorization", bearer(token)}});
    // The refusal's detail must be a JSON array rather than a single message.
    EXPECT_EQ(reply.status, 422);
    EXPECT_TRUE(reply.json().at("detail").is_array());
    // A body that is not JSON is refused with 422 as well, even on the unauthenticated login
    // route.
    EXPECT_EQ(httpRequest("POST", core.coreUrl("/api/v1/auth/login"), "not json").status, 422);
}

TEST(Standin, UsersPersistInTheDataDirectoryAcrossRestarts) {
    std::string dataDir = std::filesystem::temp_directory_path() / "standin-data-XXXXXX";
    // mkdtemp replaces the trailing XXXXXX in place, so dataDir then names the created directory.
    ASSERT_NE(mkdtemp(dataDir.data()), nullptr);
    std::string home;
    {
        StandinProcess first({"--data-dir", dataDir});
        home = first.home();
        first.signIn("persisted-password");
        // The home is copied while the first process is alive, and the block ends so it goes out
        // of scope before the second is made on the same data directory with the copied home.
        std::filesystem::copy(home, dataDir + "/home", std::filesystem::copy_options::recursive);
    }
    StandinProcess second({"--data-dir", dataDir}, dataDir + "/home");
    EXPECT_TRUE(configured(second));
    EXPECT_EQ(login(second, "persisted-password").status, 200);
    std::filesystem::remove_all(dataDir);
}

TEST(Standin, TestRulesMisbehaveOnDemand) {
    StandinProcess core;
    // The first state request returns 503 once, zones replies are cut short, any library path
    // closes the connection, and capabilities on the agent server answer 500 after 300 ms.
    core.control(
        {{"rules", json::array{
                       json::object{{"path", "/api/v1/auth/state"}, {"status", 503}, {"times", 1}},
                       json::object{{"path", "/api/v1/zones"}, {"cut", true}},
                       json::object{{"path", "/api/v1/library/*"}, {"close", true}},
                       json::object{{"server", "agent"},
                                    {"path", "/v1/capabilities"},
                                    {"delay_ms", 300},
                                    {"status", 500}},
                   }}});
    EXPECT_EQ(httpRequest("GET", core.coreUrl("/api/v1/auth/state")).status, 503);
    // With times 1 the rule applies once, so the next request gets the normal reply.
    EXPECT_EQ(httpRequest("GET", core.coreUrl("/api/v1/auth/state")).status, 200); // used up

    auto cut = httpRequest("GET", core.coreUrl("/api/v1/zones"));
    EXPECT_FALSE(cut.error.empty()) << "a body cut short must be a transport error";
    auto closed = httpRequest("GET", core.coreUrl("/api/v1/library/catalogue/albums"));
    // A closed connection yields status 0 together with a transport error.
    EXPECT_EQ(closed.status, 0);
    EXPECT_FALSE(closed.error.empty());

    gint64 start = g_get_monotonic_time();
    EXPECT_EQ(httpRequest("GET", core.agentUrl("/v1/capabilities")).status, 500);
    EXPECT_GE(g_get_monotonic_time() - start, 300 * 1000);

    auto log = core.log();
    // Five requests were made above, so the log holds at least five entries, the first for the
    // state route and the last from the agent server.
    ASSERT_GE(log.size(), 5u);
    EXPECT_EQ(log[0].at("path").as_string(), "/api/v1/auth/state");
    EXPECT_EQ(log.back().at("server").as_string(), "agent");
}
