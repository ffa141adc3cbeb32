// The app's HTTP client for JSON calls to the Core: one libsoup session, replies decoded on a
// worker thread and handed back on the main thread.
#pragma once

#include <boost/json.hpp>
#include <functional>
#include <memory>
#include <optional>
#include <string>

typedef struct _SoupSession SoupSession;

namespace halvorine {

struct JsonReply {
    std::optional<boost::json::value> reply; // a top-level object or array, else none
    long status = 0;                         // 0 when no HTTP reply came
    std::optional<std::string> error;        // the transport's error, when no reply came
};

using JsonCallback = std::function<void(JsonReply)>;

class HttpClient {
public:
    explicit HttpClient(unsigned timeoutSeconds = 8);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Sends at once; callback runs exactly once, later, on the main thread.
    void send(const std::string& url, const std::string& method,
              const std::optional<std::string>& jsonBody, const std::string& bearer,
              JsonCallback callback);

private:
    SoupSession* session_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The body decoded as the Core's replies are: an object or an array, else none.
std::optional<boost::json::value> decodeJsonBody(const char* data, size_t size);

} // namespace halvorine
