#include "support/standin_process.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>

namespace json = boost::json;

namespace testing_support {

StandinProcess::StandinProcess(std::vector<std::string> extraArgs, std::string home)
    : home_(std::move(home)), ownsHome_(home_.empty()) {
    std::vector<const char*> argv{HALVORINE_STANDIN_PATH, "--port", "0", "--agent-port", "0"};
    for (const auto& arg : extraArgs)
        argv.push_back(arg.c_str());
    argv.push_back(nullptr);
    GError* error = nullptr;
    if (ownsHome_) {
        gchar* home = g_dir_make_tmp("standin-home-XXXXXX", &error);
        if (!home) {
            ADD_FAILURE() << "cannot make a home for the stand-in: " << error->message;
            g_error_free(error);
            return;
        }
        home_ = home;
        g_free(home);
    }
    GSubprocessLauncher* launcher = g_subprocess_launcher_new(G_SUBPROCESS_FLAGS_STDOUT_PIPE);
    g_subprocess_launcher_setenv(launcher, "HOME", home_.c_str(), TRUE);
    process_ = g_subprocess_launcher_spawnv(launcher, argv.data(), &error);
    g_object_unref(launcher);
    if (!process_) {
        ADD_FAILURE() << "cannot start the stand-in: " << error->message;
        g_error_free(error);
        return;
    }
    GDataInputStream* out = g_data_input_stream_new(g_subprocess_get_stdout_pipe(process_));
    gchar* line = g_data_input_stream_read_line_utf8(out, nullptr, nullptr, nullptr);
    g_object_unref(out);
    std::string ready = line ? line : "";
    g_free(line);
    std::smatch m;
    static const std::regex pattern(
        R"(core http://127\.0\.0\.1:(\d+) agent http://127\.0\.0\.1:(\d+) .*master token (.*)$)");
    if (!std::regex_search(ready, m, pattern)) {
        ADD_FAILURE() << "the stand-in did not report ready: " << ready;
        return;
    }
    corePort_ = std::stoi(m[1]);
    agentPort_ = std::stoi(m[2]);
    masterTokenPath_ = m[3];
}

StandinProcess::~StandinProcess() {
    stop();
    if (ownsHome_ && !home_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(home_, ignored);
    }
}

int StandinProcess::stop() {
    // -1 when the process never started or was already stopped, so the destructor's call after a
    // manual stop does nothing.
    if (!process_)
        return -1;
    g_subprocess_send_signal(process_, SIGTERM);
    g_subprocess_wait(process_, nullptr, nullptr);
    int status = g_subprocess_get_if_exited(process_) ? g_subprocess_get_exit_status(process_)
                                                      : 128 + g_subprocess_get_term_sig(process_);
    g_clear_object(&process_);
    return status;
}

std::string StandinProcess::coreUrl(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(corePort_) + path;
}

std::string StandinProcess::agentUrl(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(agentPort_) + path;
}

json::value StandinProcess::control(const json::object& change) const {
    // The reply is checked for 200 but returned either way; a body that is not JSON comes back as
    // null.
    auto reply = httpRequest("POST", coreUrl("/test/control"), json::serialize(change));
    EXPECT_EQ(reply.status, 200) << reply.body;
    return reply.json();
}

json::object StandinProcess::state() const {
    auto value = httpRequest("GET", coreUrl("/test/state")).json();
    return value.is_object() ? value.as_object() : json::object();
}

json::array StandinProcess::log() const {
    auto value = httpRequest("GET", coreUrl("/test/log")).json();
    return value.is_array() ? value.as_array() : json::array();
}

json::array StandinProcess::reports() const {
    auto value = httpRequest("GET", coreUrl("/test/reports")).json();
    return value.is_array() ? value.as_array() : json::array();
}

std::string StandinProcess::masterToken() const {
    // The token is the file's first whitespace-separated word, and empty when the file cannot be
    // read.
    std::ifstream in(masterTokenPath_);
    std::string token;
    in >> token;
    return token;
}

std::string StandinProcess::signIn(const std::string& password) const {
    json::object body{{"username", "admin"},  {"display_name", "Local Administrator"},
                      {"password", password}, {"role", "admin"},
                      {"enabled", true},      {"zones", json::array()}};
    auto created = httpRequest("POST", coreUrl("/api/v1/auth/bootstrap"), json::serialize(body),
                               {{"Authorization", "Bearer " + masterToken()}});
    // A bootstrap reply of 200 or 409 (Conflict) passes; any other fails the test, but the login
    // is still tried.
    EXPECT_TRUE(created.status == 200 || created.status == 409) << created.body;
    auto login =
        httpRequest("POST", coreUrl("/api/v1/auth/login"),
                    json::serialize(json::object{{"username", "admin"}, {"password", password}}));
    EXPECT_EQ(login.status, 200) << login.body;
    auto reply = login.json();
    const auto* token = reply.is_object() ? reply.as_object().if_contains("token") : nullptr;
    // Empty when the login reply has no string token.
    return token && token->is_string() ? std::string(token->get_string()) : "";
}

} // namespace testing_support
