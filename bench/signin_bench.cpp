// From the probe to `authenticated`, with stored credentials in the real keyring, against the
// stand-in Core; median of N runs (default 20). Baseline in the same run: one probe request
// alone through the same request routine. Run inside scripts/test-env.
#include "core/scheduler.h"
#include "shell/core_app.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <gio/gio.h>
#include <regex>
#include <string>

namespace {

class NoAlerts final : public halvorine::AlertPresenter {
public:
    void present(const halvorine::Alert& alert,
                 std::function<void(const halvorine::AlertAnswer&)>) override {
        std::fprintf(stderr, "unexpected alert: %s\n", alert.message.c_str());
        std::exit(1);
    }
    void chooseSaveDestination(const std::string&,
                               std::function<void(std::optional<std::string>)>) override {}
};

double elapsedMs(gint64 since) {
    return double(g_get_monotonic_time() - since) / 1000.0;
}

template <typename Done> void runUntil(Done done) {
    while (!done())
        g_main_context_iteration(nullptr, TRUE);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    int runs = 20;
    if (argc == 3 && !std::strcmp(argv[1], "--runs"))
        runs = std::max(1, std::atoi(argv[2]));

    const char* standin[] = {HALVORINE_STANDIN_PATH, "--port", "0", "--agent-port", "0", "--user",
                             "admin:bench-password", nullptr};
    GSubprocess* core = g_subprocess_newv(standin, G_SUBPROCESS_FLAGS_STDOUT_PIPE, nullptr);
    GDataInputStream* out = g_data_input_stream_new(g_subprocess_get_stdout_pipe(core));
    gchar* ready = g_data_input_stream_read_line_utf8(out, nullptr, nullptr, nullptr);
    std::smatch port;
    std::string line = ready ? ready : "";
    if (!std::regex_search(line, port, std::regex(R"(127\.0\.0\.1:(\d+))"))) {
        std::fprintf(stderr, "the stand-in did not start: %s\n", line.c_str());
        return 1;
    }
    const int corePort = std::stoi(port[1]);

    halvorine::MainLoopScheduler scheduler;
    NoAlerts alerts;
    halvorine::LibsecretStore secrets;
    halvorine::DesktopUriOpener uris;
    if (!halvorine::SaveCredentials(secrets, "admin", "bench-password")) {
        std::fprintf(stderr, "cannot store the credentials in the keyring\n");
        return 1;
    }
    auto application =
        Gtk::Application::create("org.halvorine.SigninBench", Gio::Application::Flags::NON_UNIQUE);

    std::vector<double> signIn, probeOnly;
    for (int i = 0; i < runs; ++i) {
        halvorine::CoreApp app(application, {scheduler, alerts, secrets, uris});
        gint64 start = g_get_monotonic_time();
        app.probeWithPort(corePort, false);
        runUntil([&] { return app.authenticated; });
        signIn.push_back(elapsedMs(start));

        bool answered = false;
        start = g_get_monotonic_time();
        app.request("/api/v1/auth/state", std::nullopt, std::nullopt, false,
                    [&](halvorine::JsonReply) { answered = true; });
        runUntil([&] { return answered; });
        probeOnly.push_back(elapsedMs(start));
    }
    std::printf("probe to signed in (keyring read + login): median %.1f ms, worst %.1f ms; "
                "one probe request alone: median %.1f ms; %d runs (target <= 100 ms)\n",
                median(signIn), *std::max_element(signIn.begin(), signIn.end()), median(probeOnly),
                runs);
    g_subprocess_send_signal(core, SIGTERM);
    g_subprocess_wait(core, nullptr, nullptr);
    return 0;
}
