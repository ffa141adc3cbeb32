/*
 * Wraps libsoup so handlers see a Request holding method, decoded path, query, body and parsed
 * JSON, and answer through respond or respondText. HttpServer registers one catch-all handler.
 * handle() passes /test/ paths straight to the control handler and logs every other request. It
 * counts artwork requests in flight in State, then asks State for a rule matching server, method
 * and path. A matching rule can hang, drop, cut, delay or replace the answer before the normal
 * routes run; delayed answers pause the message and complete it from a GLib timeout.
 */
#include "http_server.h"

#include <memory>

namespace json = boost::json;

namespace standin {

Request::Request(SoupServerMessage* message, std::string server)
    : message_(message), server_(std::move(server)),
      method_(soup_server_message_get_method(message)) {
    GUri* uri = soup_server_message_get_uri(message);
    path_ = g_uri_get_path(uri);
    if (const char* q = g_uri_get_query(uri))
        query_ = q;
    SoupMessageBody* requestBody = soup_server_message_get_request_body(message);
    // data can be null for an empty body, hence the "" fallback.
    if (GBytes* bytes = soup_message_body_flatten(requestBody)) {
        gsize size = 0;
        const char* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
        body_.assign(data ? data : "", size);
        g_bytes_unref(bytes);
    }
    // A body that fails to parse leaves json_ null, so json() returns nullptr; a body that is
    // literally null reads the same way.
    if (!body_.empty()) {
        boost::system::error_code ec;
        json_ = json::parse(body_, ec);
        if (ec)
            json_ = nullptr;
    }
}

std::string Request::header(const char* name) const {
    const char* value =
        soup_message_headers_get_one(soup_server_message_get_request_headers(message_), name);
    return value ? value : "";
}

std::string Request::query(const char* name) const {
    // The query is parsed afresh on each call; g_uri_parse_params decodes %-escapes and, with
    // G_URI_PARAMS_NONE, matches names case-sensitively. A missing name or an unparseable query
    // both give "".
    if (query_.empty())
        return "";
    GHashTable* table = g_uri_parse_params(query_.c_str(), -1, "&", G_URI_PARAMS_NONE, nullptr);
    if (!table)
        return "";
    const char* value = static_cast<const char*>(g_hash_table_lookup(table, name));
    std::string result = value ? value : "";
    g_hash_table_unref(table);
    return result;
}

std::string Request::bearer() const {
    std::string value = header("Authorization");
    // Only the exact 7-character prefix "Bearer " counts: "Bearer abc" gives "abc", while "bearer
    // abc" gives "".
    return value.rfind("Bearer ", 0) == 0 ? value.substr(7) : "";
}

const json::value* Request::json() const {
    return json_.is_null() ? nullptr : &json_;
}

void Request::respond(int status, const json::value& body) {
    respondText(status, "application/json", json::serialize(body));
}

void Request::respondText(int status, const char* contentType, const std::string& bytes) {
    soup_server_message_set_status(message_, guint(status), nullptr);
    // SOUP_MEMORY_COPY lets libsoup keep its own copy, so the caller's string may go away after
    // return; answered_ is what stops apply() from adding its 500.
    soup_server_message_set_response(message_, contentType, SOUP_MEMORY_COPY, bytes.data(),
                                     bytes.size());
    answered_ = true;
}

void Request::addHeader(const char* name, const std::string& value) {
    soup_message_headers_replace(soup_server_message_get_response_headers(message_), name,
                                 value.c_str());
}

HttpServer::HttpServer(std::string name, State& state, RequestLog& log, Handler routes,
                       Handler control)
    : name_(std::move(name)), state_(state), log_(log), routes_(std::move(routes)),
      control_(std::move(control)),
      server_(SOUP_SERVER(
          g_object_new(SOUP_TYPE_SERVER, "server-header", "halvorine-standin", nullptr))) {
    // A null path registers the handler for every path, so all routing happens in handle().
    soup_server_add_handler(server_, nullptr, &HttpServer::onRequest, this, nullptr);
}

HttpServer::~HttpServer() {
    soup_server_disconnect(server_);
    g_object_unref(server_);
}

bool HttpServer::listen(int port, std::string& error) {
    GError* gerror = nullptr;
    if (!soup_server_listen_local(server_, guint(port), SOUP_SERVER_LISTEN_IPV4_ONLY, &gerror)) {
        error = name_ + " server cannot listen on 127.0.0.1:" + std::to_string(port) + ": " +
                gerror->message;
        g_error_free(gerror);
        return false;
    }
    GSList* uris = soup_server_get_uris(server_);
    // With port 0 the system picks a free port, and the real one is read back from the first
    // listening URI; callers must use port(), not the number passed in.
    port_ = uris ? g_uri_get_port(static_cast<GUri*>(uris->data)) : port;
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    return true;
}

void HttpServer::onRequest(SoupServer*, SoupServerMessage* message, const char*, GHashTable*,
                           gpointer self) {
    static_cast<HttpServer*>(self)->handle(message);
}

namespace {

const char* const kInterestingHeaders[] = {"Authorization", "Content-Type", "Origin",
                                           "Cache-Control", "Pragma",       "Referer"};

json::object logEntry(const Request& request) {
    json::object headers;
    for (const char* name : kInterestingHeaders)
        if (auto value = request.header(name); !value.empty())
            headers[name] = value;
    json::object entry{{"server", request.server()},
                       {"method", request.method()},
                       {"path", request.path()},
                       {"headers", std::move(headers)},
                       {"body", request.body()}};
    if (auto q = request.query("token"); !q.empty())
        entry["query_token"] = q;
    return entry;
}

bool isArtwork(const std::string& path) {
    const std::string suffix = "/artwork";
    return path.size() > suffix.size() &&
           path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Writes raw bytes on the stolen connection and closes it: the client sees a connection that
// ends with no reply, or a reply whose body stops short of its Content-Length.
void closeConnection(SoupServerMessage* message, bool cutMidBody) {
    GIOStream* stream = soup_server_message_steal_connection(message);
    if (!stream)
        return;
    if (cutMidBody) {
        static const char partial[] = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                      "Content-Length: 4096\r\n\r\n{\"albums\": [{\"id\": \"cut";
        g_output_stream_write_all(g_io_stream_get_output_stream(stream), partial,
                                  sizeof partial - 1, nullptr, nullptr, nullptr);
    }
    g_io_stream_close(stream, nullptr, nullptr);
    g_object_unref(stream);
}

} // namespace

void HttpServer::handle(SoupServerMessage* message) {
    Request request(message, name_);
    // Control requests bypass logging, artwork counting and rules, so a rule can never block the
    // calls that change rules.
    if (request.path().rfind("/test/", 0) == 0) {
        control_(request);
        return;
    }
    log_.append(logEntry(request));
    if (isArtwork(request.path())) {
        // The maximum records the highest concurrency seen; the decrement is tied to the message's
        // "finished" signal, so a request held by a hang rule stays counted while it is held.
        state_.artworkMaxInFlight = std::max(state_.artworkMaxInFlight, ++state_.artworkInFlight);
        g_signal_connect(message, "finished", G_CALLBACK(+[](SoupServerMessage*, gpointer state) {
                             --static_cast<State*>(state)->artworkInFlight;
                         }),
                         &state_);
    }
    // Rule effects are tried in a fixed order: hang, then close or cut, then delay, then a forced
    // status or the normal routes; a rule with both hang and a delay only hangs.
    auto rule = state_.takeRule(name_, request.method(), request.path());
    if (rule && rule->hang) {
        soup_server_message_pause(message);
        return;
    }
    if (rule && (rule->close || rule->cut)) {
        closeConnection(message, rule->cut);
        return;
    }
    if (rule && rule->delayMs > 0) {
        defer(message, *rule);
        return;
    }
    apply(request, rule);
}

void HttpServer::apply(Request& request, const std::optional<Rule>& rule) {
    // A raw body needs a status too and is sent verbatim as application/json whether or not it
    // parses; a status without body gets a default detail.
    if (rule && rule->status && rule->raw) {
        request.respondText(*rule->status, "application/json", *rule->raw);
        return;
    }
    if (rule && rule->status) {
        request.respond(*rule->status, rule->body.is_null()
                                           ? json::value{{"detail", "forced by test rule"}}
                                           : rule->body);
        return;
    }
    routes_(request);
    if (!request.answered())
        request.respond(500, {{"detail", "stand-in handler gave no answer"}});
}

namespace {

// Holds what a delayed answer needs until its timer fires; gone is set if the client disconnects
// during the wait.
struct Deferred {
    SoupServerMessage* message;
    HttpServer* server;
    Rule rule;
    bool gone = false;
    gulong disconnectId = 0;
};

} // namespace

void HttpServer::defer(SoupServerMessage* message, Rule rule) {
    soup_server_message_pause(message);
    auto* deferred =
        new Deferred{SOUP_SERVER_MESSAGE(g_object_ref(message)), this, std::move(rule)};
    deferred->disconnectId = g_signal_connect(
        message, "disconnected",
        G_CALLBACK(+[](SoupServerMessage*, gpointer d) { static_cast<Deferred*>(d)->gone = true; }),
        deferred);
    g_timeout_add(
        guint(deferred->rule.delayMs),
        +[](gpointer data) -> gboolean {
            // The callback takes ownership of the Deferred and frees it on return; the
            // disconnected handler is removed first so it cannot write into freed memory.
            std::unique_ptr<Deferred> d(static_cast<Deferred*>(data));
            g_signal_handler_disconnect(d->message, d->disconnectId);
            // A client that left during the delay gets no answer; otherwise a fresh Request is
            // built from the same message, the rule applied as if undelayed, and the message
            // resumed so libsoup sends it.
            if (!d->gone) {
                Request request(d->message, d->server->name_);
                d->server->apply(request, d->rule);
                soup_server_message_unpause(d->message);
            }
            g_object_unref(d->message);
            return G_SOURCE_REMOVE;
        },
        deferred);
}

} // namespace standin
