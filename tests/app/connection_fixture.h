#pragma once

#include "app_fixture.h"
#include "support/standin_process.h"

#include <boost/json.hpp>

// The app with its window but no probe of its own, talking to a stand-in Core the test starts.
// Each test has a HOME of its own, shared by the app and the stand-in.
class ConnectionFixture : public AppFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the stand-in (HOME shared with the app, so the master token is where the app looks)
    // and points the app at it.
    testing_support::StandinProcess& startCore(std::vector<std::string> args = {});
    void pointAt(const testing_support::StandinProcess& core) { app->baseURL = core.coreUrl(); }

    // Sends through the request routine and runs the main loop until the answer comes.
    halvorine::JsonReply call(const std::string& path,
                              const std::optional<std::string>& method = {},
                              const std::optional<boost::json::value>& body = {},
                              bool authorized = false);

    // The stand-in's log entries for a path (and method, when given).
    boost::json::array requestsTo(const std::string& path, const std::string& method = "") const;
    bool waitForRequests(const std::string& path, size_t count, int timeoutMs = 5000) const;

    std::unique_ptr<testing_support::StandinProcess> core;
    std::string home;
};
