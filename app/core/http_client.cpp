#include "core/http_client.h"

#include <gio/gio.h>
#include <libsoup/soup.h>
#include <memory>

namespace halvorine {
namespace {

struct Exchange {
    SoupSession* session = nullptr;
    SoupMessage* message = nullptr;
    JsonCallback callback;
    std::weak_ptr<bool> clientAlive; // no callback once the client is gone
    JsonReply result;

    ~Exchange() {
        if (message)
            g_object_unref(message);
        g_object_unref(session);
    }
};

// The whole exchange runs on a worker: sending, reading the body (hundreds of megabytes for a
// big catalogue) and decoding it. Only the finished reply reaches the main thread.
void exchangeOnWorker(GTask* task, gpointer, gpointer data, GCancellable*) {
    auto* exchange = static_cast<Exchange*>(data);
    GError* error = nullptr;
    GBytes* body =
        soup_session_send_and_read(exchange->session, exchange->message, nullptr, &error);
    // A transfer that breaks off mid-body still carries the status line it had: no reply.
    if (error) {
        exchange->result.error = error->message;
        g_error_free(error);
    } else {
        exchange->result.status = long(soup_message_get_status(exchange->message));
        gsize size = 0;
        const char* bytes =
            body ? static_cast<const char*>(g_bytes_get_data(body, &size)) : nullptr;
        exchange->result.reply = decodeJsonBody(bytes, size);
    }
    if (body)
        g_bytes_unref(body);
    g_task_return_boolean(task, TRUE);
}

void onFinished(GObject*, GAsyncResult* result, gpointer) {
    auto* exchange = static_cast<Exchange*>(g_task_get_task_data(G_TASK(result)));
    if (!exchange->clientAlive.expired())
        exchange->callback(std::move(exchange->result));
}

} // namespace

std::optional<boost::json::value> decodeJsonBody(const char* data, size_t size) {
    if (!data || size == 0)
        return std::nullopt;
    // One arena per reply: parsing is faster, the document takes less memory, and it is all
    // freed at once when the last value from it goes.
    boost::json::storage_ptr arena =
        boost::json::make_shared_resource<boost::json::monotonic_resource>();
    boost::system::error_code ec;
    auto value = boost::json::parse(boost::json::string_view(data, size), ec, arena);
    if (ec || !(value.is_object() || value.is_array()))
        return std::nullopt;
    return value;
}

HttpClient::HttpClient(unsigned timeoutSeconds)
    : session_(soup_session_new_with_options("timeout", timeoutSeconds, "max-conns-per-host", 32,
                                             "max-conns", 64, nullptr)) {}

HttpClient::~HttpClient() {
    alive_.reset();
    soup_session_abort(session_);
    g_object_unref(session_);
}

void HttpClient::send(const std::string& url, const std::string& method,
                      const std::optional<std::string>& jsonBody, const std::string& bearer,
                      JsonCallback callback) {
    auto* exchange = new Exchange;
    exchange->session = SOUP_SESSION(g_object_ref(session_));
    exchange->callback = std::move(callback);
    exchange->clientAlive = alive_;
    exchange->message = soup_message_new(method.c_str(), url.c_str());
    GTask* task = g_task_new(nullptr, nullptr, onFinished, nullptr);
    g_task_set_task_data(task, exchange,
                         [](gpointer data) { delete static_cast<Exchange*>(data); });
    if (!exchange->message) {
        exchange->result.error = "not a valid URL: " + url;
        g_task_return_boolean(task, TRUE); // still answered later, on the main thread
        g_object_unref(task);
        return;
    }
    SoupMessageHeaders* headers = soup_message_get_request_headers(exchange->message);
    if (!bearer.empty())
        soup_message_headers_replace(headers, "Authorization", ("Bearer " + bearer).c_str());
    if (jsonBody) {
        GBytes* bytes = g_bytes_new(jsonBody->data(), jsonBody->size());
        soup_message_set_request_body_from_bytes(exchange->message, "application/json", bytes);
        g_bytes_unref(bytes);
    }
    g_task_run_in_thread(task, exchangeOnWorker);
    g_object_unref(task);
}

} // namespace halvorine
