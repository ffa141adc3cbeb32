// The native browser with big catalogues (50 000 and 200 000 generated albums) from the stand-in:
// Refresh to the first row and the count; one filter pass per keystroke of a typed word; the
// app's resident memory with the catalogue loaded against the document's size; the longest
// main-loop stall while the catalogue and covers load. Run inside scripts/test-env.
// Baseline in the same run: the plain HTTP fetch of the same document with no decoding.
#include "bench_support.h"
#include "core/scheduler.h"
#include "shell/controls.h"
#include "shell/core_app.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <libsoup/soup.h>
#include <regex>

namespace {

long residentKb() {
    std::ifstream status("/proc/self/status");
    // VmRSS is reported in kB. atol skips the spaces after the six-character "VmRSS:"; 0 means the
    // line was not found.
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

// The longest gap between ticks of a 2-ms timer: how long the main loop was kept busy.
struct StallMeter {
    gint64 last = g_get_monotonic_time();
    double worstMs = 0;
    // Members initialize in order, so last is set before the timer starts. A gap much longer than
    // 2 ms means the loop was busy.
    guint source = g_timeout_add(
        2,
        [](gpointer self) -> gboolean {
            auto* meter = static_cast<StallMeter*>(self);
            const gint64 now = g_get_monotonic_time();
            meter->worstMs = std::max(meter->worstMs, double(now - meter->last) / 1000.0);
            meter->last = now;
            return G_SOURCE_CONTINUE;
        },
        this);
    // Removes the timer so it never fires on a destroyed meter.
    ~StallMeter() { g_source_remove(source); }
};

void measure(long albums, const Glib::RefPtr<Gtk::Application>& application) {
    const std::string count = std::to_string(albums);
    const char* argv[] = {
        HALVORINE_STANDIN_PATH, "--port", "0",           "--agent-port", "0", "--albums",
        count.c_str(),          "--user", "admin:bench", nullptr};
    GSubprocess* core = g_subprocess_newv(argv, G_SUBPROCESS_FLAGS_STDOUT_PIPE, nullptr);
    GDataInputStream* out = g_data_input_stream_new(g_subprocess_get_stdout_pipe(core));
    gchar* ready = g_data_input_stream_read_line_utf8(out, nullptr, nullptr, nullptr);
    std::smatch port;
    std::string line = ready ? ready : "";
    std::regex_search(line, port, std::regex(R"(127\.0\.0\.1:(\d+))"));
    const std::string base = "http://127.0.0.1:" + port[1].str();

    // A token, and the baseline: the document fetched with nothing done to it.
    SoupSession* session = soup_session_new();
    SoupMessage* login = soup_message_new("POST", (base + "/api/v1/auth/login").c_str());
    // 39 is the byte length of the JSON literal.
    GBytes* body = g_bytes_new_static(R"({"username":"admin","password":"bench"})", 39);
    soup_message_set_request_body_from_bytes(login, "application/json", body);
    GBytes* reply = soup_session_send_and_read(session, login, nullptr, nullptr);
    std::string token =
        boost::json::parse(std::string(static_cast<const char*>(g_bytes_get_data(reply, nullptr)),
                                       g_bytes_get_size(reply)))
            .at("token")
            .as_string()
            .c_str();
    SoupMessage* fetch =
        soup_message_new("GET", (base + "/api/v1/library/catalogue/albums").c_str());
    soup_message_headers_replace(soup_message_get_request_headers(fetch), "Authorization",
                                 ("Bearer " + token).c_str());
    // The baseline covers only the blocking send and read of the catalogue, with no parsing.
    gint64 start = g_get_monotonic_time();
    GBytes* document = soup_session_send_and_read(session, fetch, nullptr, nullptr);
    const double plainFetchMs = bench::msSince(start);
    // Divided by 1 MiB.
    const double documentMb = double(g_bytes_get_size(document)) / 1048576.0;
    g_bytes_unref(document);

    halvorine::MainLoopScheduler scheduler;
    bench::NoAlerts alerts;
    bench::FixedStore secrets;
    bench::NoOpener uris;
    // Resident memory before the app exists; the reported growth is measured from here.
    const long before = residentKb();
    {
        // The scope destroys the app before the HTTP objects are released and before the next
        // catalogue size runs.
        halvorine::CoreApp app(application, {scheduler, alerts, secrets, uris});
        app.buildMainWindow();
        // The overlay is hidden and mapping awaited, so timing starts with a visible window.
        app.loadingOverlay->set_visible(false);
        bench::runUntil([&] { return app.window->get_mapped(); });
        // The fields are set directly, with no login UI, using the token fetched above.
        app.baseURL = base;
        app.sessionToken = token;
        app.authenticated = true;

        StallMeter stalls;
        start = g_get_monotonic_time();
        app.refresh();
        // The load is done when the status reads "<count> albums" and the first grid cell exists.
        bench::runUntil([&] {
            return std::string(app.status->get_text()) == count + " albums" &&
                   app.grid->cellForItem(0) != nullptr;
        });
        const double loadMs = bench::msSince(start);
        // An always-false predicate simply runs the loop for 1.5 s.
        bench::runUntil([&] { return false; }, 1500); // covers of the first rows arrive meanwhile
        const double worstStall = stalls.worstMs;
        const long loadedKb = residentKb();

        std::vector<double> passes;
        const std::string word = "album 01";
        // One pass per prefix, "a", "al" and so on: 8 passes for "album 01".
        for (size_t i = 1; i <= word.size(); ++i) {
            app.search->set_text(word.substr(0, i));
            // The clock starts after set_text, so the time measured is filterAlbums alone.
            start = g_get_monotonic_time();
            app.filterAlbums();
            passes.push_back(bench::msSince(start));
        }
        // The worst pass is taken before sorting. After sorting, index size/2 is the median: index
        // 4 of 8 passes.
        const double worstPass = *std::max_element(passes.begin(), passes.end());
        std::sort(passes.begin(), passes.end());
        std::printf("%ld albums (%.0f MB document): Refresh to first row and count %.0f ms "
                    "(plain fetch of the document: %.0f ms; target <= 2000); keystroke filter "
                    "median %.1f ms, worst %.1f ms (target <= 10); memory with the catalogue "
                    "%.0f MB = %.1f x the document (target <= 3); longest main-loop stall %.0f ms "
                    "(target <= 50)\n",
                    albums, documentMb, loadMs, plainFetchMs, passes[passes.size() / 2], worstPass,
                    double(loadedKb - before) / 1024.0,
                    double(loadedKb - before) / 1024.0 / documentMb, worstStall);
    }
    g_object_unref(fetch);
    g_object_unref(login);
    g_bytes_unref(reply);
    g_bytes_unref(body);
    g_object_unref(session);
}

} // namespace

int main() {
    auto application =
        Gtk::Application::create("org.halvorine.BrowserBench", Gio::Application::Flags::NON_UNIQUE);
    // Registered without run(), so windows can be built and the loop driven by runUntil.
    application->register_application();
    halvorine::installControlStyles();
    // Line buffering makes each result line appear as soon as it is printed, even when piped.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    for (long albums : {50000L, 200000L})
        measure(albums, application);
    return 0;
}
