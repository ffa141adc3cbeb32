// Halvorine Core: the desktop side of the music appliance.
#include "core/scheduler.h"
#include "shell/controls.h"
#include "shell/core_app.h"
#include "shell/gtk_alert_presenter.h"

#include <cstdlib>
#include <gtkmm/settings.h>
#include <string>
#include <unistd.h>

namespace {

// For the start-up benchmark: once the window's first frame is painted, say so on the file
// descriptor HALVORINE_READY_FD names.
void reportFirstFrame(Gtk::Window& window) {
    const char* fd = std::getenv("HALVORINE_READY_FD");
    if (!fd)
        return;
    // The handler is a captureless lambda turned into a plain function pointer, so the descriptor
    // must have static storage. Its address is also the handler data used to disconnect it, and
    // the first value read is kept on any later call.
    static int out = std::atoi(fd);
    auto watchPaint = [&window] {
        GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(window.gobj()));
        g_signal_connect(clock, "after-paint", G_CALLBACK(+[](GdkFrameClock* c, gpointer) {
                             static const char line[] = "first frame\n";
                             // A failed write is ignored.
                             if (write(out, line, sizeof line - 1) < 0) {
                             }
                             // Disconnecting every handler with this data means the line is
                             // written after the first paint only.
                             g_signal_handlers_disconnect_matched(c, G_SIGNAL_MATCH_DATA, 0, 0,
                                                                  nullptr, nullptr, &out);
                         }),
                         &out);
    };
    // The frame clock exists only once the window is realized, so an unmapped window waits for its
    // map signal first.
    if (window.get_mapped())
        watchPaint();
    else
        window.signal_map().connect(watchPaint);
}

} // namespace

int main(int argc, char** argv) {
    auto application =
        Gtk::Application::create("org.halvorine.Core", Gio::Application::Flags::NON_UNIQUE);
    halvorine::MainLoopScheduler scheduler;
    halvorine::LibsecretStore secrets;
    halvorine::CoreApp* appRef = nullptr;
    halvorine::GtkAlertPresenter alerts(
        [&appRef] { return appRef ? appRef->window.get() : nullptr; });
    halvorine::DesktopUriOpener uris;
    halvorine::CoreApp app(application, {scheduler, alerts, secrets, uris});
    appRef = &app;
    application->signal_startup().connect([] {
        Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme() = true;
        halvorine::installControlStyles();
    });
    application->signal_activate().connect([&] {
        // A repeated activation keeps the existing window and builds nothing new.
        if (app.window)
            return;
        app.applicationDidFinishLaunching();
        reportFirstFrame(*app.window);
    });
    return application->run(argc, argv);
}
