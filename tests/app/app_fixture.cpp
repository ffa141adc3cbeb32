/*
 * Test base that starts a real application window on the display, with a manual scheduler and
 * recording fakes for alerts, secrets and opened URIs. SetUp builds the app, runs the overridable
 * launch step and waits until the window is mapped and laid out. The helpers drive the GLib main
 * loop by hand, so tests can wait for asynchronous replies and convert widget bounds to
 * bottom-left coordinates.
 */
#include "app_fixture.h"

#include "shell/controls.h"

void AppFixture::SetUp() {
    // NON_UNIQUE lets each test register a new application without finding an earlier instance.
    application =
        Gtk::Application::create("org.halvorine.CoreTest", Gio::Application::Flags::NON_UNIQUE);
    ASSERT_TRUE(application->register_application());
    halvorine::installControlStyles();
    app = std::make_unique<halvorine::CoreApp>(
        application, halvorine::CoreAppServices{scheduler, alerts, secrets, uris});
    launch();
    // A zero content width means layout has not happened yet. Waiting for it makes frame
    // measurements in the tests meaningful.
    ASSERT_TRUE(iterateUntil(
        [&] { return app->window->get_mapped() && app->contentView().get_width() > 0; }));
    settle();
}

void AppFixture::TearDown() {
    // The app is destroyed before the loop is drained, so callbacks it queued during teardown
    // still run inside this test.
    app.reset();
    settle(20);
}

bool AppFixture::iterateUntil(const std::function<bool()>& condition, int timeoutMs) {
    const gint64 deadline = g_get_monotonic_time() + gint64(timeoutMs) * 1000;
    // The condition is checked before each non-blocking iteration, so one that already holds
    // returns true without running the loop.
    while (!condition()) {
        if (g_get_monotonic_time() > deadline)
            return false;
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(1000);
    }
    return true;
}

void AppFixture::settle(int ms) {
    const gint64 until = g_get_monotonic_time() + gint64(ms) * 1000;
    while (g_get_monotonic_time() < until) {
        // Every pending event is drained before each short sleep, until the whole time has passed.
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        g_usleep(2000);
    }
}

halvorine::Size AppFixture::contentSize() const {
    return {double(app->contentView().get_width()), double(app->contentView().get_height())};
}

halvorine::Frame AppFixture::frameOnScreen(Gtk::Widget& widget) const {
    graphene_rect_t bounds;
    if (!gtk_widget_compute_bounds(widget.gobj(), GTK_WIDGET(app->contentView().gobj()), &bounds))
        return {};
    const double height = contentSize().height;
    // GTK measures from the top, so y is flipped. For example, with content 600 tall, a widget at
    // y 10 and 50 tall gets y 540.
    return {bounds.origin.x, height - bounds.origin.y - bounds.size.height, bounds.size.width,
            bounds.size.height};
}
