// The private session the suite runs in: a display, a secret service, a sound server.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <libsecret/secret.h>
#include <pulse/pulseaudio.h>

// gtk_init_check returns false when no display can be opened, so the assertion stops the test
// before any widget is made.
TEST(Environment, AWindowCanBeShown) {
    ASSERT_TRUE(gtk_init_check());
    GtkWidget* window = gtk_window_new();
    bool mapped = false;
    // Unary plus turns the captureless lambda into a plain function pointer for G_CALLBACK; it
    // sets the bool passed as user data when the window is mapped.
    g_signal_connect(
        window, "map",
        G_CALLBACK(+[](GtkWidget*, gpointer flag) { *static_cast<bool*>(flag) = true; }), &mapped);
    gtk_window_present(GTK_WINDOW(window));
    gint64 deadline = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
    // Each pass runs one non-blocking iteration of the default context, so the loop spins until
    // the map handler fires or five seconds pass.
    while (!mapped && g_get_monotonic_time() < deadline)
        g_main_context_iteration(nullptr, FALSE);
    EXPECT_TRUE(mapped);
    gtk_window_destroy(GTK_WINDOW(window));
}

TEST(Environment, TheKeyringStoresAndReadsAnItem) {
    // The attribute array ends with an entry whose name is null; the flags are zero and every
    // remaining field is null.
    static const SecretSchema schema = {
        "org.halvorine.EnvironmentTest",
        SECRET_SCHEMA_NONE,
        {{"purpose", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr};
    GError* error = nullptr;
    // After the error pointer come attribute name/value pairs ended by nullptr; on failure the
    // GError message is printed with the assertion.
    ASSERT_TRUE(secret_password_store_sync(&schema, SECRET_COLLECTION_DEFAULT, "environment test",
                                           "it works", nullptr, &error, "purpose", "check",
                                           nullptr))
        << (error ? error->message : "");
    gchar* secret =
        secret_password_lookup_sync(&schema, nullptr, &error, "purpose", "check", nullptr);
    ASSERT_NE(secret, nullptr) << (error ? error->message : "");
    EXPECT_STREQ(secret, "it works");
    secret_password_free(secret);
}

TEST(Environment, TheSoundServerHasTheNullSinks) {
    pa_mainloop* loop = pa_mainloop_new();
    pa_context* context = pa_context_new(pa_mainloop_get_api(loop), "environment-test");
    // PA_CONTEXT_NOAUTOSPAWN makes the connect fail rather than start a new server, so only a
    // server already running in the session counts.
    ASSERT_GE(pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr), 0);
    // Each iteration blocks until an event; the loop also ends on a failed or terminated state so
    // the next assertion reports it.
    while (pa_context_get_state(context) != PA_CONTEXT_READY &&
           PA_CONTEXT_IS_GOOD(pa_context_get_state(context)))
        pa_mainloop_iterate(loop, 1, nullptr);
    ASSERT_EQ(pa_context_get_state(context), PA_CONTEXT_READY);

    struct Found {
        bool stereo = false;
        int channels71 = 0;
        bool done = false;
    } found;
    pa_operation* op = pa_context_get_sink_info_list(
        context,
        [](pa_context*, const pa_sink_info* info, int eol, void* data) {
            auto* f = static_cast<Found*>(data);
            if (eol) {
                f->done = true;
                return;
            }
            if (std::string(info->name) == "halvorine_stereo")
                f->stereo = info->sample_spec.rate == 48000;
            if (std::string(info->name) == "halvorine_71")
                f->channels71 = info->sample_spec.channels;
        },
        &found);
    while (!found.done)
        pa_mainloop_iterate(loop, 1, nullptr);
    pa_operation_unref(op);
    EXPECT_TRUE(found.stereo);
    EXPECT_EQ(found.channels71, 8);
    pa_context_disconnect(context);
    pa_context_unref(context);
    pa_mainloop_free(loop);
}
