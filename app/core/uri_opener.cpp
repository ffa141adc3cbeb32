/*
 * Hands an address to the desktop's default handler through GIO without waiting. A failure is only
 * logged, so the caller never learns whether anything opened.
 */
#include "core/uri_opener.h"

#include <gio/gio.h>

namespace halvorine {

void DesktopUriOpener::open(const std::string& uri) {
    // Asynchronous: a slow handler never holds up the window.
    g_app_info_launch_default_for_uri_async(
        uri.c_str(), nullptr, nullptr,
        [](GObject*, GAsyncResult* result, gpointer) {
            GError* error = nullptr;
            // The finish call fills `error` only when it returns false, so the message and the
            // free happen only on failure.
            if (!g_app_info_launch_default_for_uri_finish(result, &error)) {
                g_message("no default handler opened the address: %s", error->message);
                g_error_free(error);
            }
        },
        nullptr);
}

} // namespace halvorine
