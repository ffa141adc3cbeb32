/*
 * Gives tests a blocking HTTP call: each request opens its own libsoup session, sends, reads the
 * whole reply into an HttpResult and frees everything before returning. A transport failure fills
 * only error; otherwise status, body, headers and content type are filled. json parses the body
 * only when asked.
 */
#include "support/http_client.h"

#include <libsoup/soup.h>

namespace testing_support {

boost::json::value HttpResult::json() const {
    boost::system::error_code ec;
    auto value = boost::json::parse(body, ec);
    // Any parse error, an empty body included, gives a JSON null rather than throwing.
    return ec ? boost::json::value() : value;
}

HttpResult httpRequest(const std::string& method, const std::string& url, const std::string& body,
                       const std::map<std::string, std::string>& headers) {
    HttpResult result;
    SoupSession* session = soup_session_new_with_options("timeout", 10u, nullptr);
    SoupMessage* message = soup_message_new(method.c_str(), url.c_str());
    if (!message) {
        result.error = "bad URL: " + url;
        g_object_unref(session);
        return result;
    }
    SoupMessageHeaders* requestHeaders = soup_message_get_request_headers(message);
    for (const auto& [name, value] : headers)
        soup_message_headers_replace(requestHeaders, name.c_str(), value.c_str());
    if (!body.empty()) {
        GBytes* bytes = g_bytes_new(body.data(), body.size());
        // Passing a content type here sets Content-Type, so whenever a body is sent a caller's own
        // Content-Type header is replaced.
        soup_message_set_request_body_from_bytes(message, "application/json", bytes);
        g_bytes_unref(bytes);
    }
    GError* error = nullptr;
    GBytes* reply = soup_session_send_and_read(session, message, nullptr, &error);
    if (error) {
        result.error = error->message;
        g_error_free(error);
    } else {
        result.status = int(soup_message_get_status(message));
        gsize size = 0;
        const char* data = static_cast<const char*>(g_bytes_get_data(reply, &size));
        result.body.assign(data ? data : "", size);
        SoupMessageHeadersIter iter;
        const char *name, *value;
        soup_message_headers_iter_init(&iter, soup_message_get_response_headers(message));
        while (soup_message_headers_iter_next(&iter, &name, &value))
            result.headers[name] = value;
        if (const char* type = soup_message_headers_get_content_type(
                soup_message_get_response_headers(message), nullptr))
            result.contentType = type;
    }
    if (reply)
        g_bytes_unref(reply);
    g_object_unref(message);
    g_object_unref(session);
    return result;
}

} // namespace testing_support
