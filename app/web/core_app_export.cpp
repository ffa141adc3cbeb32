// Export downloads: a Core response that is a download is cancelled in the web view, fetched
// again here with the session token, and saved where the user chooses. (Navigations are decided
// in core_app_web_policy.cpp.)
#include "shell/core_app.h"
#include "web/trust_policy.h"

#include <libsoup/soup.h>
#include <webkit/webkit.h>

namespace halvorine {
namespace {

// This is the value for libsoup's session-wide "timeout" property, in seconds.
const unsigned kDownloadTimeoutSeconds = 120;

// Builds a per-download path in the system temp directory: "Halvorine-" followed by a random
// uppercase UUID, with no extension.
std::string temporaryCopyPath() {
    gchar* uuid = g_uuid_string_random();
    gchar* upper = g_ascii_strup(uuid, -1);
    gchar* path =
        g_build_filename(g_get_tmp_dir(), (std::string("Halvorine-") + upper).c_str(), nullptr);
    std::string result(path);
    g_free(path);
    g_free(upper);
    g_free(uuid);
    return result;
}

void removeFile(const std::string& path) {
    GFile* file = g_file_new_for_path(path.c_str());
    // Errors are ignored, so deleting a file that is already gone is harmless.
    g_file_delete(file, nullptr, nullptr);
    g_object_unref(file);
}

// One download: its own session (nothing kept), the copy it writes, and CoreApp held weakly.
struct Download {
    // The download is owned by its async callbacks. appAlive lets the final step skip a CoreApp
    // that has been destroyed, and the destructor drops the message and aborts the session.
    CoreApp* app;
    std::weak_ptr<bool> appAlive;
    std::string suggestedName;
    std::string temporaryCopy;
    SoupSession* session = nullptr;
    SoupMessage* message = nullptr;

    ~Download() {
        if (message)
            g_object_unref(message);
        if (session) {
            // Aborting cancels anything still pending before the session is released.
            soup_session_abort(session);
            g_object_unref(session);
        }
    }
};

} // namespace

void CoreApp::decideResponsePolicy(WebKitPolicyDecision* decision) {
    auto* responseDecision = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    WebKitURIResponse* response = webkit_response_policy_decision_get_response(responseDecision);
    const char* uri = webkit_uri_response_get_uri(response);
    const char* mime = webkit_uri_response_get_mime_type(response);
    SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
    const char* disposition =
        headers ? soup_message_headers_get_one(headers, "Content-Disposition") : nullptr;
    const std::optional<std::string> address = uri ? std::optional<std::string>(uri) : std::nullopt;
    // Anything that is not a Core download goes on to the web view. A missing header or MIME type
    // is passed as an empty string, and a missing URI is passed as nullopt to the trust check.
    if (!isCoreDownload(
            disposition ? disposition : "", mime ? mime : "",
            webkit_response_policy_decision_is_main_frame_main_resource(responseDecision),
            isTrustedCoreURL(address, baseURL))) {
        webkit_policy_decision_use(decision);
        return;
    }
    const char* suggested = webkit_uri_response_get_suggested_filename(response);
    saveCoreDownload(*address, suggested ? suggested : "");
    // The web view drops the response because the file is fetched again separately.
    webkit_policy_decision_ignore(decision);
}

void CoreApp::saveCoreDownload(const std::string& address, const std::string& suggestedName) {
    // Trust is checked again here, and there is no fetch without a session token.
    if (!isTrustedCoreURL(address, baseURL) || sessionToken.empty())
        return;
    auto* download = new Download{this, alive_, suggestedName, temporaryCopyPath()};
    download->session = soup_session_new_with_options("timeout", kDownloadTimeoutSeconds, nullptr);
    download->message = soup_message_new("GET", address.c_str());
    // soup_message_new gives null for a URI it cannot parse; the download is then discarded
    // silently.
    if (!download->message) {
        delete download;
        return;
    }
    // The Core requires the session token as a bearer credential.
    soup_message_headers_replace(soup_message_get_request_headers(download->message),
                                 "Authorization", ("Bearer " + sessionToken).c_str());
    soup_session_send_async(
        download->session, download->message, G_PRIORITY_DEFAULT, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            auto* download = static_cast<Download*>(data);
            GInputStream* body = soup_session_send_finish(SOUP_SESSION(source), result, nullptr);
            // A transport failure or an HTTP status of 400 or more ends the download before any
            // file is created.
            if (!body || soup_message_get_status(download->message) >= 400) {
                if (body)
                    g_object_unref(body);
                delete download;
                return;
            }
            GFile* file = g_file_new_for_path(download->temporaryCopy.c_str());
            GFileOutputStream* copy =
                g_file_replace(file, nullptr, FALSE, G_FILE_CREATE_PRIVATE, nullptr, nullptr);
            g_object_unref(file);
            if (!copy) {
                g_object_unref(body);
                delete download;
                return;
            }
            // The splice closes both streams when it finishes, and the Download now belongs to its
            // callback.
            g_output_stream_splice_async(
                G_OUTPUT_STREAM(copy), body,
                GOutputStreamSpliceFlags(G_OUTPUT_STREAM_SPLICE_CLOSE_SOURCE |
                                         G_OUTPUT_STREAM_SPLICE_CLOSE_TARGET),
                G_PRIORITY_DEFAULT, nullptr,
                [](GObject* stream, GAsyncResult* spliced, gpointer data) {
                    // The unique_ptr frees the Download on every path out of this callback.
                    std::unique_ptr<Download> download(static_cast<Download*>(data));
                    GError* error = nullptr;
                    g_output_stream_splice_finish(G_OUTPUT_STREAM(stream), spliced, &error);
                    if (error) {
                        g_error_free(error);
                        removeFile(download->temporaryCopy);
                    } else if (download->appAlive.expired()) {
                        removeFile(download->temporaryCopy);
                    } else {
                        download->app->offerToSave(download->temporaryCopy,
                                                   download->suggestedName);
                    }
                },
                download);
            // The local references to both streams are released here.
            g_object_unref(copy);
            g_object_unref(body);
        },
        download);
}

void CoreApp::offerToSave(const std::string& temporaryCopy, const std::string& suggestedName) {
    services_.alerts.chooseSaveDestination(
        proposedSaveName(suggestedName),
        [this, temporaryCopy, alive = std::weak_ptr(alive_)](std::optional<std::string> chosen) {
            // The move happens only for a chosen path while the app is still alive.
            if (chosen && !alive.expired()) {
                GFile* from = g_file_new_for_path(temporaryCopy.c_str());
                GFile* to = g_file_new_for_path(chosen->c_str());
                GError* error = nullptr;
                // Over an existing file: replaced in one step.
                if (!g_file_move(from, to, G_FILE_COPY_OVERWRITE, nullptr, nullptr, nullptr,
                                 &error)) {
                    // An empty or missing error message falls back to "Storage error".
                    std::string reason = error && error->message && *error->message
                                             ? error->message
                                             : "Storage error";
                    services_.alerts.present(
                        {"Could not save the Core export", reason, {"OK"}, std::nullopt},
                        [](const AlertAnswer&) {});
                }
                if (error)
                    g_error_free(error);
                g_object_unref(from);
                g_object_unref(to);
            }
            // This runs on every outcome. After a successful move the copy is already gone and the
            // delete quietly fails.
            removeFile(temporaryCopy);
        });
}

} // namespace halvorine
