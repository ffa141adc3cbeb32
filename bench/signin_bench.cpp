// From the probe to `authenticated`, with stored credentials in the real keyring, against the
// stand-in Core; median of N runs (default 20). Baseline in the same run: one probe request
// alone through the same request routine. Run inside scripts/test-env.
#include "bench_support.h"
#include "core/scheduler.h"
#include "shell/core_app.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    int runs = 20;
    // Only the exact form `--runs N` is read; any other arguments leave 20 runs, and a zero,
    // negative or non-numeric N is raised to 1.
    if (argc == 3 && !std::strcmp(argv[1], "--runs"))
        runs = std::max(1, std::atoi(argv[2]));
    bench::Standin core({"--user", "admin:bench-password"});
    // A port of zero means the server never reported one, so the benchmark stops before timing
    // anything.
    if (!core.port()) {
        std::fprintf(stderr, "the stand-in did not start\n");
        return 1;
    }
    halvorine::MainLoopScheduler scheduler;
    bench::NoAlerts alerts;
    halvorine::LibsecretStore secrets;
    bench::NoOpener uris;
    // The credentials are written before any app exists, so every run's probe finds them in the
    // keyring and goes on to log in, which is the path being timed.
    if (!halvorine::SaveCredentials(secrets, "admin", "bench-password")) {
        std::fprintf(stderr, "cannot store the credentials in the keyring\n");
        return 1;
    }
    auto application =
        Gtk::Application::create("org.halvorine.SigninBench", Gio::Application::Flags::NON_UNIQUE);
    std::vector<double> signIn, probeOnly;
    for (int i = 0; i < runs; ++i) {
        // A fresh app each iteration keeps one run from starting already authenticated; the
        // scheduler, alerts, keyring store and opener are shared by all runs.
        halvorine::CoreApp app(application, {scheduler, alerts, secrets, uris});
        gint64 start = g_get_monotonic_time();
        app.probeWithPort(core.port(), false);
        bench::runUntil([&] { return app.authenticated; });
        signIn.push_back(bench::msSince(start));

        // The baseline reuses the same signed-in app and times one request to the auth state route
        // until its callback sets `answered`.
        bool answered = false;
        start = g_get_monotonic_time();
        app.request("/api/v1/auth/state", std::nullopt, std::nullopt, false,
                    [&](halvorine::JsonReply) { answered = true; });
        bench::runUntil([&] { return answered; });
        probeOnly.push_back(bench::msSince(start));
    }
    // `max_element` needs a non-empty vector, which holds because runs is at least 1.
    std::printf("probe to signed in (keyring read + login): median %.1f ms, worst %.1f ms; "
                "one probe request alone: median %.1f ms; %d runs (target <= 100 ms)\n",
                bench::median(signIn), *std::max_element(signIn.begin(), signIn.end()),
                bench::median(probeOnly), runs);
    return 0;
}
