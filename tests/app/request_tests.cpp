// The request routine against the stand-in Core over real HTTP.
#include "connection_fixture.h"

#include <thread>

namespace json = boost::json;

// The fourth argument asks for authorization; the header is sent only when that flag is set and a
// token is held.
TEST_F(ConnectionFixture, SendsTheBearerOnlyWhenATokenIsHeld) {
    startCore();
    call("/api/v1/zones", std::nullopt, std::nullopt, true); // authorized, but no token
    app->sessionToken = "tok-123";
    call("/api/v1/zones", std::nullopt, std::nullopt, false); // token, but not authorized
    auto answer = call("/api/v1/auth/login", std::string("POST"),
                       json::value{{"username", "admin"}, {"password", "x"}}, true);
    // The test Core logs one entry per request, in the order the requests were sent.
    auto requests = core->log();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_FALSE(requests[0].at("headers").as_object().contains("Authorization"));
    EXPECT_FALSE(requests[1].at("headers").as_object().contains("Authorization"));
    EXPECT_EQ(requests[2].at("headers").at("Authorization").as_string(), "Bearer tok-123");
    EXPECT_EQ(requests[2].at("headers").at("Content-Type").as_string(), "application/json");
    EXPECT_EQ(json::parse(requests[2].at("body").as_string()),
              json::parse(R"({"username": "admin", "password": "x"})"));
    EXPECT_EQ(requests[0].at("method").as_string(), "GET");
    // A refused login keeps its real 401 status and its decoded object, and a reply from the
    // server is not an error.
    EXPECT_EQ(answer.status, 401);
    ASSERT_TRUE(answer.reply && answer.reply->is_object()); // the refusal's own object
    EXPECT_TRUE(answer.reply->as_object().contains("detail"));
    EXPECT_FALSE(answer.error);
}

TEST_F(ConnectionFixture, DecodesOnlyObjectsAndArraysWithTheRealStatus) {
    startCore();
    // Each rule forces the body and status for one path, one kind of body per path.
    core->control(
        {{"rules",
          json::array{
              json::object{{"path", "/empty"}, {"status", 200}, {"raw", ""}},
              json::object{{"path", "/string"}, {"status", 200}, {"raw", "\"just text\""}},
              json::object{{"path", "/html"}, {"status", 502}, {"raw", "<html>bad gateway</html>"}},
              json::object{{"path", "/list"}, {"status", 200}, {"raw", "[1, 2]"}},
          }}});
    // An empty body, a bare JSON string and an HTML page all decode to no reply, but they keep
    // their status and raise no error; only objects and arrays decode.
    auto empty = call("/empty");
    EXPECT_FALSE(empty.reply);
    EXPECT_EQ(empty.status, 200);
    EXPECT_FALSE(empty.error);
    auto text = call("/string");
    EXPECT_FALSE(text.reply);
    EXPECT_EQ(text.status, 200);
    auto html = call("/html");
    EXPECT_FALSE(html.reply);
    EXPECT_EQ(html.status, 502);
    auto list = call("/list");
    ASSERT_TRUE(list.reply);
    EXPECT_TRUE(list.reply->is_array());
}

TEST_F(ConnectionFixture, NoReplyIsStatusZeroWithAnErrorOnTheMainThread) {
    app->baseURL = "http://127.0.0.1:1"; // nothing listens there
    // Stays empty until the callback runs, which lets the test see whether it ran during the call.
    std::optional<halvorine::JsonReply> result;
    std::thread::id calledOn;
    app->request("/api/v1/auth/state", std::nullopt, std::nullopt, false,
                 [&](halvorine::JsonReply reply) {
                     calledOn = std::this_thread::get_id();
                     result = std::move(reply);
                 });
    EXPECT_FALSE(result) << "the callback comes later, never during the call";
    ASSERT_TRUE(iterateUntil([&] { return result.has_value(); }));
    // The callback runs on the test's own thread, the one that iterates the main loop.
    EXPECT_EQ(calledOn, std::this_thread::get_id());
    EXPECT_EQ(result->status, 0);
    EXPECT_TRUE(result->error);
    EXPECT_FALSE(result->reply);
}

TEST_F(ConnectionFixture, AReplyCutOffMidBodyIsNoReply) {
    startCore();
    // The test Core stops the reply partway through its body.
    core->control({{"rules", json::array{json::object{{"path", "/api/v1/zones"}, {"cut", true}}}}});
    auto cut = call("/api/v1/zones");
    EXPECT_EQ(cut.status, 0);
    EXPECT_TRUE(cut.error);
}

TEST_F(ConnectionFixture, AStalledReplyTimesOutAfterEightSeconds) {
    startCore();
    // The test Core never answers, so only the client's timeout can end the call.
    core->control(
        {{"rules", json::array{json::object{{"path", "/api/v1/zones"}, {"hang", true}}}}});
    const gint64 start = g_get_monotonic_time();
    auto stalled = call("/api/v1/zones");
    const double seconds = double(g_get_monotonic_time() - start) / G_USEC_PER_SEC;
    EXPECT_EQ(stalled.status, 0);
    EXPECT_TRUE(stalled.error);
    // The window from 7.5 to 10 s leaves room for scheduling around an eight-second timeout.
    EXPECT_GT(seconds, 7.5);
    EXPECT_LT(seconds, 10.0);
}
