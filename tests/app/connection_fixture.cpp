#include "connection_fixture.h"

#include <filesystem>

void ConnectionFixture::SetUp() {
    home = std::filesystem::temp_directory_path() / "app-home-XXXXXX";
    // mkdtemp rewrites the trailing XXXXXX in place, which is why home is a std::string written
    // through data(); on failure the ASSERT leaves SetUp before HOME is touched.
    ASSERT_NE(mkdtemp(home.data()), nullptr);
    setenv("HOME", home.c_str(), 1);
    AppFixture::SetUp();
}

void ConnectionFixture::TearDown() {
    AppFixture::TearDown();
    core.reset();
    std::filesystem::remove_all(home);
}

testing_support::StandinProcess& ConnectionFixture::startCore(std::vector<std::string> args) {
    core = std::make_unique<testing_support::StandinProcess>(std::move(args), home);
    pointAt(*core);
    return *core;
}

halvorine::JsonReply ConnectionFixture::call(const std::string& path,
                                             const std::optional<std::string>& method,
                                             const std::optional<boost::json::value>& body,
                                             bool authorized) {
    std::optional<halvorine::JsonReply> result;
    app->request(path, method, body, authorized,
                 [&](halvorine::JsonReply reply) { result = std::move(reply); });
    // On timeout the expectation fails but the call still returns.
    EXPECT_TRUE(iterateUntil([&] { return result.has_value(); }, 15000));
    // An empty JsonReply stands for no answer in time.
    return result.value_or(halvorine::JsonReply{});
}

boost::json::array ConnectionFixture::requestsTo(const std::string& path,
                                                 const std::string& method) const {
    boost::json::array matching;
    // An empty method matches every method.
    for (const auto& entry : core->log())
        if (entry.at("path").as_string() == path &&
            (method.empty() || entry.at("method").as_string() == method))
            matching.push_back(entry);
    return matching;
}

bool ConnectionFixture::waitForRequests(const std::string& path, size_t count,
                                        int timeoutMs) const {
    return iterateUntil([&] { return requestsTo(path).size() >= count; }, timeoutMs);
}
