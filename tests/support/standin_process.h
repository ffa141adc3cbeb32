#pragma once

#include "support/http_client.h"

#include <boost/json.hpp>
#include <gio/gio.h>
#include <string>
#include <vector>

namespace testing_support {

// The stand-in Core run as a child process on free ports, stopped with SIGTERM when destroyed.
class StandinProcess {
public:
    // Without a home, the process gets a temporary HOME of its own, removed afterwards.
    explicit StandinProcess(std::vector<std::string> extraArgs = {}, std::string home = "");
    ~StandinProcess();
    StandinProcess(const StandinProcess&) = delete;
    StandinProcess& operator=(const StandinProcess&) = delete;

    int corePort() const { return corePort_; }
    int agentPort() const { return agentPort_; }
    std::string coreUrl(const std::string& path = "") const;
    std::string agentUrl(const std::string& path = "") const;

    // Steering and reading back, through the stand-in's /test/ routes.
    boost::json::value control(const boost::json::object& change) const;
    boost::json::object state() const;
    boost::json::array log() const;
    boost::json::array reports() const;

    // Bootstraps and signs in "admin"; returns the session token.
    std::string signIn(const std::string& password = "admin-password") const;
    std::string masterToken() const;
    const std::string& masterTokenPath() const { return masterTokenPath_; }
    // The HOME the stand-in runs with (its own temporary one, removed afterwards).
    const std::string& home() const { return home_; }

    // Stops the process and waits; returns its exit status.
    int stop();

private:
    GSubprocess* process_ = nullptr;
    int corePort_ = 0;
    int agentPort_ = 0;
    std::string masterTokenPath_;
    std::string home_;
    bool ownsHome_;
};

} // namespace testing_support
