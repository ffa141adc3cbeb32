// What the app benchmarks share: the stand-in Core as a child process, quiet stand-ins for the
// app's seams, and small statistics.
#pragma once

#include "core/alert_presenter.h"
#include "core/secret_store.h"
#include "core/uri_opener.h"

#include <algorithm>
#include <csignal>
#include <gio/gio.h>
#include <regex>
#include <string>
#include <vector>

namespace bench {

// The stand-in Core on free ports, stopped when this goes.
class Standin {
public:
    explicit Standin(std::vector<std::string> args) {
        std::vector<const char*> argv{HALVORINE_STANDIN_PATH, "--port", "0", "--agent-port", "0"};
        for (const auto& arg : args)
            argv.push_back(arg.c_str());
        argv.push_back(nullptr);
        process_ = g_subprocess_newv(argv.data(), G_SUBPROCESS_FLAGS_STDOUT_PIPE, nullptr);
        GDataInputStream* out = g_data_input_stream_new(g_subprocess_get_stdout_pipe(process_));
        gchar* ready = g_data_input_stream_read_line_utf8(out, nullptr, nullptr, nullptr);
        std::string line = ready ? ready : "";
        g_free(ready);
        g_object_unref(out);
        std::smatch port;
        if (std::regex_search(line, port, std::regex(R"(127\.0\.0\.1:(\d+))")))
            port_ = std::stoi(port[1]);
    }
    ~Standin() {
        g_subprocess_send_signal(process_, SIGTERM);
        g_subprocess_wait(process_, nullptr, nullptr);
        g_object_unref(process_);
    }
    int port() const { return port_; } // 0 when it did not start
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    GSubprocess* process_ = nullptr;
    int port_ = 0;
};

class NoAlerts final : public halvorine::AlertPresenter {
public:
    // Shows nothing, and neither method ever calls its callback.
    void present(const halvorine::Alert&,
                 std::function<void(const halvorine::AlertAnswer&)>) override {}
    void chooseSaveDestination(const std::string&,
                               std::function<void(std::optional<std::string>)>) override {}
};

// Holds the benchmark's credentials, or none.
class FixedStore final : public halvorine::SecretStore {
public:
    explicit FixedStore(std::string data = "") : data_(std::move(data)) {}
    std::variant<std::string, halvorine::SecretStoreError> read() override {
        // No data reads as NoItem, as if nothing were stored. Writes succeed and are discarded.
        if (data_.empty())
            return halvorine::SecretStoreError::NoItem;
        return data_;
    }
    std::optional<halvorine::SecretStoreError> write(const std::string&) override { return {}; }

private:
    std::string data_;
};

class NoOpener final : public halvorine::UriOpener {
public:
    void open(const std::string&) override {}
};

inline double msSince(gint64 start) {
    // Monotonic microseconds converted to milliseconds.
    return double(g_get_monotonic_time() - start) / 1000.0;
}

inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    // For an even count this is the upper middle value: with 4 values it takes index 2. An empty
    // list gives 0.
    return values.empty() ? 0 : values[values.size() / 2];
}

// Runs the main loop until done() holds, or timeoutMs passes; returns done().
template <typename Done> bool runUntil(Done done, int timeoutMs = 60000) {
    const gint64 deadline = g_get_monotonic_time() + gint64(timeoutMs) * 1000;
    while (!done()) {
        if (g_get_monotonic_time() > deadline)
            return false;
        // Each pass blocks until some source dispatches, so the deadline is checked between
        // events.
        g_main_context_iteration(nullptr, TRUE);
    }
    return true;
}

} // namespace bench
