#pragma once

#include "request_log.h"
#include "state.h"

#include <boost/json.hpp>
#include <functional>
#include <libsoup/soup.h>
#include <string>

namespace standin {

// One request as a handler sees it. Handlers answer through respond*(); a handler that answers
// nothing gets a 500 so that no request is ever left open by mistake.
class Request {
public:
    Request(SoupServerMessage* message, std::string server);

    const std::string& server() const { return server_; }
    const std::string& method() const { return method_; }
    // Already %-decoded by the server, which keeps no copy of the path as sent.
    const std::string& path() const { return path_; }
    const std::string& body() const { return body_; }
    std::string header(const char* name) const;
    std::string query(const char* name) const;
    std::string bearer() const;
    // The body as JSON; nullptr when it is empty or not JSON.
    const boost::json::value* json() const;

    void respond(int status, const boost::json::value& body);
    void respondText(int status, const char* contentType, const std::string& bytes);
    void addHeader(const char* name, const std::string& value);
    bool answered() const { return answered_; }

private:
    SoupServerMessage* message_;
    std::string server_, method_, path_, query_, body_;
    boost::json::value json_;
    bool answered_ = false;
};

class HttpServer {
public:
    using Handler = std::function<void(Request&)>;

    HttpServer(std::string name, State& state, RequestLog& log, Handler routes, Handler control);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    bool listen(int port, std::string& error);
    int port() const { return port_; }

private:
    static void onRequest(SoupServer*, SoupServerMessage* message, const char*, GHashTable*,
                          gpointer self);
    void handle(SoupServerMessage* message);
    void apply(Request& request, const std::optional<Rule>& rule);
    void defer(SoupServerMessage* message, Rule rule);

    std::string name_;
    State& state_;
    RequestLog& log_;
    Handler routes_, control_;
    SoupServer* server_;
    int port_ = 0;
};

} // namespace standin
