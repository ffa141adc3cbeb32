// From a successful sign-in to the web interface's first load finished, against the stand-in,
// median of N runs (default 10); then the app's and the web process's resident memory.
// Baseline in the same run: a bare web view (default settings, no hand-off, no policy) loading
// the same page. Run inside scripts/test-env.
#include "bench_support.h"
#include "core/scheduler.h"
#include "shell/controls.h"
#include "shell/core_app.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <regex>
#include <unistd.h>
#include <webkit/webkit.h>

namespace {

long residentKb(int pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

// The newest web content process: the app's current one (the sandbox makes web processes
// children of its launcher, not of this process; older ones may still be exiting).
long webProcessesKb() {
    long total = 0;
    int newest = 0;
    DIR* proc = opendir("/proc");
    while (dirent* entry = readdir(proc)) {
        int pid = std::atoi(entry->d_name);
        if (pid <= 0)
            continue;
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(stat, line);
        auto close = line.rfind(')');
        if (close != std::string::npos && line.find("(WebKitWebProces") != std::string::npos &&
            pid > newest) {
            newest = pid;
            total = residentKb(pid);
        }
    }
    closedir(proc);
    return total;
}

} // namespace

int main(int argc, char** argv) {
    int runs = 10;
    if (argc == 3 && !std::strcmp(argv[1], "--runs"))
        runs = std::max(1, std::atoi(argv[2]));
    const char* standin[] = {HALVORINE_STANDIN_PATH, "--port", "0", "--agent-port", "0", "--user",
                             "admin:bench",          nullptr};
    GSubprocess* core = g_subprocess_newv(standin, G_SUBPROCESS_FLAGS_STDOUT_PIPE, nullptr);
    GDataInputStream* out = g_data_input_stream_new(g_subprocess_get_stdout_pipe(core));
    gchar* ready = g_data_input_stream_read_line_utf8(out, nullptr, nullptr, nullptr);
    std::smatch port;
    std::string line = ready ? ready : "";
    if (!std::regex_search(line, port, std::regex(R"(127\.0\.0\.1:(\d+))")))
        return 1;
    const int corePort = std::stoi(port[1]);

    auto application =
        Gtk::Application::create("org.halvorine.WebLoadBench", Gio::Application::Flags::NON_UNIQUE);
    application->register_application();
    halvorine::installControlStyles();
    halvorine::MainLoopScheduler scheduler;
    bench::NoAlerts alerts;
    bench::FixedStore secrets(R"({"username":"admin","password":"bench"})");
    bench::NoOpener uris;

    std::vector<double> appLoads, bareLoads;
    long appKb = 0, webKb = 0;
    for (int i = 0; i < runs; ++i) {
        auto app = std::make_unique<halvorine::CoreApp>(
            application, halvorine::CoreAppServices{scheduler, alerts, secrets, uris});
        app->buildMainWindow();
        app->probeWithPort(corePort, false);
        bench::runUntil([&] { return app->authenticated; });
        const gint64 signedIn = g_get_monotonic_time();
        bench::runUntil([&] {
            return app->fullWebView && std::string(app->window->get_title()) == "Halvorine Core";
        });
        appLoads.push_back(bench::msSince(signedIn));
        if (i == runs - 1) {
            appKb = residentKb(getpid());
            webKb = webProcessesKb();
        }
        app.reset();

        // The baseline: a plain web view in a plain window, the same page.
        Gtk::Window window;
        auto* bare = WEBKIT_WEB_VIEW(webkit_web_view_new());
        window.set_child(*Glib::wrap(GTK_WIDGET(bare)));
        window.present();
        bool finished = false;
        g_signal_connect(bare, "load-changed",
                         G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent e, gpointer done) {
                             if (e == WEBKIT_LOAD_FINISHED)
                                 *static_cast<bool*>(done) = true;
                         }),
                         &finished);
        const gint64 start = g_get_monotonic_time();
        webkit_web_view_load_uri(bare,
                                 ("http://127.0.0.1:" + std::to_string(corePort) + "/").c_str());
        bench::runUntil([&] { return finished; });
        bareLoads.push_back(bench::msSince(start));
    }
    std::printf("sign-in to first load finished: median %.0f ms, worst %.0f ms; bare web view "
                "loading the same page: median %.0f ms; %d runs (target <= 1000 ms)\n",
                bench::median(appLoads), *std::max_element(appLoads.begin(), appLoads.end()),
                bench::median(bareLoads), runs);
    std::printf("resident memory after the load: app %.1f MB, its web process %.1f MB\n",
                appKb / 1024.0, webKb / 1024.0);
    return 0;
}
