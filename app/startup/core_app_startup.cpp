// Starting the Core with the user's session: the two scripts among the app's resources.
#include "shell/core_app.h"
#include "shell/resources.h"

#include <gio/gio.h>
#include <unistd.h>

namespace halvorine {
namespace {

// The script's path when it exists and this user may run it.
std::optional<std::string> presentScript(const char* name) {
    auto path = resourcePath(std::string("Scripts/") + name, "sh");
    // The script must be executable even though bash is named explicitly when it is run.
    if (path && access(path->c_str(), X_OK) == 0)
        return path;
    return std::nullopt;
}

} // namespace

void CoreApp::enableAppliance() {
    auto script = presentScript("enable-appliance");
    if (!script) {
        setMessage(std::string("Auto-start requires the self-contained installer build."));
        return;
    }
    setMessage(std::string("Enabling local Core startup\u2026"));
    // Its output is never shown; discarded, it can never fill a pipe and stall the script.
    const char* argv[] = {"/bin/bash", script->c_str(), nullptr};
    GSubprocess* process = g_subprocess_newv(
        argv,
        GSubprocessFlags(G_SUBPROCESS_FLAGS_STDOUT_SILENCE | G_SUBPROCESS_FLAGS_STDERR_SILENCE),
        nullptr);
    if (!process) {
        setMessage(std::string("Could not run the local startup installer."));
        return;
    }
    // The heap Run carries the app pointer together with a weak liveness token into the C
    // callback, which frees it.
    struct Run {
        CoreApp* app;
        std::weak_ptr<bool> alive;
    };
    g_subprocess_wait_async(
        process, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Run> run(static_cast<Run*>(data));
            auto* process = G_SUBPROCESS(source);
            const bool waited = g_subprocess_wait_finish(process, result, nullptr);
            // Success needs a normal exit with status 0; a script killed by a signal counts as
            // failed.
            const bool succeeded = waited && g_subprocess_get_if_exited(process) &&
                                   g_subprocess_get_exit_status(process) == 0;
            // When CoreApp has gone, the result is dropped instead of touching a destroyed object.
            if (!run->alive.expired())
                run->app->enableFinished(succeeded);
            // This releases the reference taken from g_subprocess_newv.
            g_object_unref(process);
        },
        new Run{this, alive_});
}

void CoreApp::enableFinished(bool succeeded) {
    if (!succeeded) {
        setMessage(std::string("Automatic startup setup failed. See local diagnostics."));
        return;
    }
    setMessage(std::string("Automatic Core startup enabled."));
    // Four seconds after success, port 8080 is probed, as long as the app is still alive.
    services_.scheduler.after(4000, [this, alive = std::weak_ptr(alive_)] {
        if (!alive.expired())
            probeWithPort(8080, false);
    });
}

void CoreApp::disableAppliance() {
    auto script = presentScript("disable-appliance");
    // Without the script, nothing is shown at all.
    if (!script)
        return;
    services_.alerts.present(
        {"Disable automatic Core startup?",
         "This stops the Mac Core services and removes only their login agents. The music and "
         "database are retained.",
         {"Disable startup", "Cancel"},
         std::nullopt},
        [this, path = *script](const AlertAnswer& answer) {
            // Only button 0, "Disable startup", continues; Cancel answers 1 and closing the dialog
            // answers -1.
            if (answer.button != 0)
                return;
            const char* argv[] = {"/bin/bash", path.c_str(), nullptr};
            // Unlike enabling, this run does not silence the script's output.
            GSubprocess* process = g_subprocess_newv(argv, G_SUBPROCESS_FLAGS_NONE, nullptr);
            if (!process) {
                setMessage(std::string("Could not disable automatic startup."));
                return;
            }
            g_object_unref(process); // not awaited; GLib still reaps it when it ends
        });
}

} // namespace halvorine
