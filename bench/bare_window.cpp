// The start-up benchmark's baseline: a bare gtkmm window with one label, which reports its first
// painted frame the way the app does.
#include <cstdlib>
#include <gtkmm.h>
#include <unistd.h>

int main(int argc, char** argv) {
    auto application =
        Gtk::Application::create("org.halvorine.BareWindow", Gio::Application::Flags::NON_UNIQUE);
    // The descriptor number is read once; -1 when the variable is unset means nothing is written.
    // It is static so that the capture-less callback can use it.
    static int out =
        std::getenv("HALVORINE_READY_FD") ? std::atoi(std::getenv("HALVORINE_READY_FD")) : -1;
    application->signal_activate().connect([&] {
        auto* window = new Gtk::ApplicationWindow();
        application->add_window(*window);
        window->set_default_size(1220, 830);
        window->set_child(*Gtk::make_managed<Gtk::Label>("baseline"));
        // Connected at map, when the window is realized and has a frame clock to hook.
        window->signal_map().connect([window] {
            g_signal_connect(gtk_widget_get_frame_clock(GTK_WIDGET(window->gobj())), "after-paint",
                             G_CALLBACK(+[](GdkFrameClock* clock, gpointer) {
                                 // 12 is the length of "first frame\n"; a failed write is ignored.
                                 if (out >= 0 && write(out, "first frame\n", 12) < 0) {
                                 }
                                 // Disconnects every handler whose data is &out, so the report
                                 // follows the first paint alone.
                                 g_signal_handlers_disconnect_matched(clock, G_SIGNAL_MATCH_DATA, 0,
                                                                      0, nullptr, nullptr, &out);
                             }),
                             &out);
        });
        window->present();
    });
    return application->run(argc, argv);
}
