#include "core/http_client.h"

#include <gio/gio.h>
#include <libsoup/soup.h>
#include <memory>

namespace halvorine {
namespace {

struct Exchange {
    SoupMessage* message = nullptr;
    JsonCallback callback;
    std::weak_ptr<bool> clientAlive; // no callback once the client is gone
    GBytes* body = nullptr;
    JsonReply result;

    ~Exchange() {
        if (message)
            g_object_unref(message);
        if (body)
            g_bytes_unref(body);
    }
    void finish() {
        auto done = std::move(callback);
        JsonReply reply = std::move(result);
        bool deliver = !clientAlive.expired();
        delete this;
        if (deliver)
            done(std::move(reply));
    }
};

void decodeOnWorker(GTask* task, gpointer, gpointer data, GCancellable*) {
    auto* exchange = static_cast<Exchange*>(data);
    gsize size = 0;
    const char* bytes = static_cast<const char*>(g_bytes_get_data(exchange->body, &size));
    exchange->result.reply = decodeJsonBody(bytes, size);
    g_task_return_boolean(task, TRUE);
}

void onDecoded(GObject*, GAsyncResult*, gpointer data) {
    static_cast<Exchange*>(data)->finish();
}

void onReceived(GObject* source, GAsyncResult* result, gpointer data) {
    auto* exchange = static_cast<Exchange*>(data);
    GError* error = nullptr;
    exchange->body = soup_session_send_and_read_finish(SOUP_SESSION(source), result, &error);
    // A transfer that breaks off mid-body still carries the status line it had: no reply.
    if (error) {
        exchange->result.error = error->message;
        g_error_free(error);
        exchange->finish();
        return;
    }
    exchange->result.status = long(soup_message_get_status(exchange->message));
    if (!exchange->body || g_bytes_get_size(exchange->body) == 0) {
        exchange->finish();
        return;
    }
    GTask* task = g_task_new(nullptr, nullptr, onDecoded, exchange);
    g_task_set_task_data(task, exchange, nullptr);
    g_task_run_in_thread(task, decodeOnWorker);
    g_object_unref(task);
}

} // namespace

std::optional<boost::json::value> decodeJsonBody(const char* data, size_t size) {
    if (!data || size == 0)
        return std::nullopt;
    boost::system::error_code ec;
    auto value = boost::json::parse(boost::json::string_view(data, size), ec);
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
    exchange->callback = std::move(callback);
    exchange->clientAlive = alive_;
    exchange->message = soup_message_new(method.c_str(), url.c_str());
    if (!exchange->message) {
        exchange->result.error = "not a valid URL: " + url;
        g_idle_add_once([](gpointer data) { static_cast<Exchange*>(data)->finish(); }, exchange);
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
    soup_session_send_and_read_async(session_, exchange->message, G_PRIORITY_DEFAULT, nullptr,
                                     onReceived, exchange);
}

} // namespace halvorine
