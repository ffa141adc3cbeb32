// halvorine-standin: a local stand-in for the Core music service and its audio agent, for
// development runs and tests. Listens on 127.0.0.1 only.
#include "control_routes.h"
#include "core_routes.h"
#include "http_server.h"
#include "options.h"
#include "request_log.h"
#include "state.h"

#include <cstdio>
#include <glib-unix.h>

using namespace standin;

int main(int argc, char** argv) {
    std::string error;
    auto options = parseOptions(argc, argv, error);
    if (!options) {
        // Bad options and catalogue errors exit with 2, and only option errors print the usage
        // text; failing to start or listen exits with 1.
        std::fprintf(stderr, "halvorine-standin: %s\n%s", error.c_str(), kUsage);
        return 2;
    }
    State state(*options);
    // A catalogue file wins over --albums: the generated catalogue is built only when no file was
    // given.
    if (!options->catalogueFile.empty()) {
        auto catalogue = Catalogue::fromFile(options->catalogueFile, error);
        if (!catalogue) {
            std::fprintf(stderr, "halvorine-standin: %s\n", error.c_str());
            return 2;
        }
        state.catalogue = std::move(*catalogue);
    } else if (options->generatedAlbums) {
        state.catalogue = Catalogue::generated(*options->generatedAlbums);
        state.catalogue.document(); // built once now, not on the first request
    }
    if (!state.start(error)) {
        std::fprintf(stderr, "halvorine-standin: %s\n", error.c_str());
        return 1;
    }

    RequestLog log(options->logPath);
    // Both servers share one State, one log and the same control handler, so /test/ calls on
    // either port see the same data.
    auto control = [&](Request& r) { handleControlRoute(state, log, r); };
    int agentPort = 0, corePort = 0; // known once both listen; handlers run only after that
    HttpServer core(
        "core", state, log, [&](Request& r) { handleCoreRoute(state, agentPort, r); }, control);
    HttpServer agent(
        "agent", state, log, [&](Request& r) { handleAgentRoute(state, corePort, r); }, control);
    if (!core.listen(options->port, error) || !agent.listen(options->agentPort, error)) {
        std::fprintf(stderr, "halvorine-standin: %s\n", error.c_str());
        return 1;
    }
    // The route lambdas capture these ints by reference, so these assignments are what handlers
    // read; when a port option was 0, only these values hold the real ports.
    corePort = core.port();
    agentPort = agent.port();

    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    auto quit = +[](gpointer l) -> gboolean {
        g_main_loop_quit(static_cast<GMainLoop*>(l));
        return G_SOURCE_REMOVE;
    };
    // Either signal ends the loop normally, so main returns and the servers, log and state are
    // destroyed in reverse order of creation.
    g_unix_signal_add(SIGTERM, quit, loop);
    g_unix_signal_add(SIGINT, quit, loop);

    std::printf("halvorine-standin ready: core http://127.0.0.1:%d agent http://127.0.0.1:%d "
                "configured %s, master token %s\n",
                corePort, agentPort, state.configured() ? "yes" : "no",
                state.masterTokenPath().c_str());
    // Flushing makes the ready line reach a pipe at once, where stdout would otherwise be
    // block-buffered.
    std::fflush(stdout);
    g_main_loop_run(loop);
    g_main_loop_unref(loop);
    return 0;
}
