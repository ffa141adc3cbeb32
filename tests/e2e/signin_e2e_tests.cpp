// The real app, a fresh Core and the keyring, as a user meets them: the first launch creates the
// administrator after one answer; the second signs in by itself.
#include "desktop_session.h"
#include "support/child_process.h"
#include "support/standin_process.h"

#include <boost/json.hpp>
#include <filesystem>
#include <gtest/gtest.h>

namespace json = boost::json;
using testing_support::ChildProcess;
using testing_support::StandinProcess;

namespace {

size_t countRequests(const StandinProcess& core, const std::string& path) {
    size_t n = 0;
    for (const auto& entry : core.log())
        n += entry.at("path").as_string() == path;
    return n;
}

bool waitForRequests(const StandinProcess& core, const std::string& path, size_t count,
                     int timeoutMs) {
    const gint64 deadline = g_get_monotonic_time() + gint64(timeoutMs) * 1000;
    while (countRequests(core, path) < count) {
        if (g_get_monotonic_time() > deadline)
            return false;
        g_usleep(100 * 1000);
    }
    return true;
}

std::string storedCredentials() {
    return testing_support::runChild({"secret-tool", "lookup", "service",
                                      "org.halvorine.core.macos.rurozuvuz-ezaro", "account",
                                      "local-core-user"})
        .out;
}

} // namespace

TEST(SignInEndToEnd, FirstLaunchSetsUpTheCoreAndTheSecondSignsInAlone) {
    std::string home = std::filesystem::temp_directory_path() / "e2e-home-XXXXXX";
    ASSERT_NE(mkdtemp(home.data()), nullptr);
    testing_support::runChild({"secret-tool", "clear", "service",
                               "org.halvorine.core.macos.rurozuvuz-ezaro", "account",
                               "local-core-user"});
    StandinProcess core({"--port", "18080"}, home);
    const std::vector<std::pair<std::string, std::string>> env{{"HOME", home}};
    {
        ChildProcess app({APP_PATH}, "/dev/null", env);
        std::string alert = desktop::waitForWindow("^Set up Halvorine Core$", 15000);
        ASSERT_FALSE(alert.empty()) << "the setup alert did not appear";
        ASSERT_TRUE(desktop::pressKeys(alert, "Return")); // its default button
        ASSERT_TRUE(waitForRequests(core, "/api/v1/auth/login", 1, 10000));
        app.signal(SIGTERM);
        app.wait();
    }
    auto log = core.log();
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[0].at("path").as_string(), "/api/v1/auth/state");
    EXPECT_EQ(log[1].at("path").as_string(), "/api/v1/auth/bootstrap");
    EXPECT_EQ(log[1].at("headers").at("Authorization").as_string(), "Bearer " + core.masterToken());
    EXPECT_EQ(log[2].at("path").as_string(), "/api/v1/auth/login");
    auto stored = json::parse(storedCredentials());
    EXPECT_EQ(stored.at("username").as_string(), "admin");
    EXPECT_EQ(stored.at("password").as_string(),
              json::parse(log[1].at("body").as_string()).at("password").as_string());

    {
        ChildProcess app({APP_PATH}, "/dev/null", env);
        ASSERT_TRUE(waitForRequests(core, "/api/v1/auth/login", 2, 15000));
        g_usleep(300 * 1000);
        EXPECT_TRUE(desktop::windowsNamed("^(Set up Halvorine Core|Connect local Core "
                                          "administrator)$")
                        .empty());
        app.signal(SIGTERM);
        app.wait();
    }
    EXPECT_EQ(countRequests(core, "/api/v1/auth/bootstrap"), 1u);
    std::filesystem::remove_all(home);
}
