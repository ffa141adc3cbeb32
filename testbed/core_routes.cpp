#include "core_routes.h"

#include "artwork.h"
#include "export_archive.h"
#include "web_pages.h"

namespace json = boost::json;

namespace standin {
namespace {

const std::string kAlbumsPath = "/api/v1/library/catalogue/albums";
const std::string kExportPath = "/api/v1/exports/library.zip";

void detail(Request& request, int status, const std::string& text) {
    request.respond(status, json::object{{"detail", text}});
}

// Returns the member only when it exists and is a JSON string; a missing key, a number or null all
// give "", so callers treat empty and absent alike.
std::string stringField(const json::object& object, const char* key) {
    const auto* value = object.if_contains(key);
    return value && value->is_string() ? std::string(value->get_string()) : std::string();
}

// rfind from position 0 only compares at the start, so it never scans the rest of the text.
bool startsWith(const std::string& text, const std::string& prefix) {
    return text.rfind(prefix, 0) == 0;
}

bool endsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The middle of "/prefix/<id>/suffix", or nullopt when the path is not of that shape.
std::optional<std::string> idBetween(const std::string& path, const std::string& prefix,
                                     const std::string& suffix) {
    // The length check demands at least one character between prefix and suffix:
    // "/api/v1/playback//control/pause" yields nullopt, while "/api/v1/playback/z1/control/pause"
    // yields "z1". Slashes inside the middle are kept, so "a/b" comes back as one id.
    if (!startsWith(path, prefix) || !endsWith(path, suffix) ||
        path.size() <= prefix.size() + suffix.size())
        return std::nullopt;
    return path.substr(prefix.size(), path.size() - prefix.size() - suffix.size());
}

void bootstrap(State& state, Request& request) {
    // The master-token check runs before any body check, so a wrong token gets 401 even with a
    // malformed body, and the 409 for an already configured Core is reached only with the token
    // and a valid body.
    if (request.bearer() != state.masterToken()) {
        detail(request, 401, "bootstrap requires the master token");
        return;
    }
    const auto* body = request.json() ? request.json()->if_object() : nullptr;
    const json::value* enabled = body ? body->if_contains("enabled") : nullptr;
    const json::value* zones = body ? body->if_contains("zones") : nullptr;
    // username, password and role must be non-empty strings, enabled a boolean and zones an array;
    // display_name is not checked and becomes "" when absent.
    if (!body || stringField(*body, "username").empty() || stringField(*body, "password").empty() ||
        stringField(*body, "role").empty() || !enabled || !enabled->is_bool() || !zones ||
        !zones->is_array()) {
        detail(request, 422,
               "bootstrap needs username, display_name, password, role, enabled and zones");
        return;
    }
    if (state.configured()) {
        detail(request, 409, "the Core is already configured");
        return;
    }
    auto username = stringField(*body, "username");
    state.addUser(username, stringField(*body, "password"), stringField(*body, "role"),
                  stringField(*body, "display_name"), enabled->get_bool());
    request.respond(200, json::object{{"created", true}, {"username", username}});
}

void login(State& state, Request& request) {
    const auto* body = request.json() ? request.json()->if_object() : nullptr;
    // Only username is checked here; an empty or missing password is passed on to State::login,
    // whose empty result becomes 401.
    if (!body || stringField(*body, "username").empty()) {
        detail(request, 422, "login needs username and password");
        return;
    }
    auto username = stringField(*body, "username");
    auto token = state.login(username, stringField(*body, "password"));
    if (!token) {
        detail(request, 401, "invalid username or password");
        return;
    }
    const User* user = state.userByName(username);
    request.respond(200, json::object{{"token", *token},
                                      {"user", json::object{{"username", username},
                                                            {"display_name", user->displayName},
                                                            {"role", user->role}}}});
}

// 422 with a list of problems, the way the Core validates bodies.
void validatePlayBody(const json::value* body, json::array& problems) {
    // Each problem is a {"loc", "msg"} pair, and checks do not stop at the first failure, so one
    // reply lists everything found.
    auto problem = [&](const char* where, const char* what) {
        problems.push_back(json::object{{"loc", where}, {"msg", what}});
    };
    // A missing, non-JSON or non-object body gives that single problem and no field is examined.
    const auto* object = body ? body->if_object() : nullptr;
    if (!object) {
        problem("body", "a JSON object is required");
        return;
    }
    const auto* items = object->if_contains("items");
    if (!items || !items->is_array() || items->as_array().empty())
        problem("items", "a non-empty array is required");
    else
        for (const auto& item : items->as_array()) {
            const auto* entry = item.if_object();
            const auto* variant = entry ? entry->if_contains("variant_id") : nullptr;
            // Each bad item adds its own entry, so two bad items give two "items" problems;
            // variant_id is optional but must be a string when present.
            if (!entry || stringField(*entry, "item_id").empty())
                problem("items", "each item needs a string item_id");
            else if (variant && !variant->is_string())
                problem("items", "variant_id must be a string");
        }
    const auto* device = object->if_contains("device");
    if (!device || !device->is_string())
        problem("device", "a string is required");
    // Any JSON number kind passes, integer or floating. Example: {"items": [], "device": 3} gives
    // four problems: items, device, volume and position_seconds.
    for (const char* key : {"volume", "position_seconds"}) {
        const auto* number = object->if_contains(key);
        if (!number || !(number->is_double() || number->is_int64() || number->is_uint64()))
            problem(key, "a number is required");
    }
}

void play(Request& request, const std::string& endpoint) {
    json::array problems;
    validatePlayBody(request.json(), problems);
    if (!problems.empty()) {
        // The array goes under "detail", where other errors put a plain string.
        request.respond(422, json::object{{"detail", std::move(problems)}});
        return;
    }
    // A valid body is acknowledged with 202, echoing the endpoint id taken from the path.
    request.respond(202, json::object{{"status", "queued"}, {"endpoint_id", endpoint}});
}

void artwork(State& state, Request& request, const std::string& albumId) {
    auto bytes = artworkBytes(state.catalogue.artworkKind(albumId), albumId);
    if (!bytes) {
        detail(request, 404, "no artwork for this album");
        return;
    }
    // JPEG data starts with byte 0xFF, and anything else is labelled PNG; the size check keeps the
    // index in range for empty data.
    bool jpeg = bytes->size() > 2 && (unsigned char)(*bytes)[0] == 0xFF;
    request.respondText(200, jpeg ? "image/jpeg" : "image/png", *bytes);
}

void exportDownload(State& state, Request& request) {
    // The token comes from the Authorization header or, when that is absent, from a token query
    // parameter, so a link sent without headers can still be authorised.
    std::string token = request.bearer();
    if (token.empty())
        token = request.query("token");
    if (!state.validToken(token)) {
        detail(request, 401, "not signed in");
        return;
    }
    request.addHeader("Content-Disposition", "attachment; filename=\"Halvorine Library.zip\"");
    request.respondText(200, "application/zip",
                        exportArchive("library.txt", "Halvorine stand-in library export\n"));
}

} // namespace

void handleCoreRoute(State& state, int agentPort, Request& request) {
    const std::string& method = request.method();
    const std::string& path = request.path();
    if (method == "GET" && path == "/api/v1/auth/state")
        return request.respond(200, json::object{{"configured", state.configured()}});
    if (method == "POST" && path == "/api/v1/auth/bootstrap")
        return bootstrap(state, request);
    if (method == "POST" && path == "/api/v1/auth/login")
        return login(state, request);
    // The same page generator serves three paths; it gets agentPort so the pages can address the
    // agent server.
    if (method == "GET" && (path == "/" || path == "/second" || path == "/frame"))
        return request.respondText(200, "text/html; charset=utf-8", webPage(path, agentPort));
    // The export sits before the session check because it accepts a query token that the
    // header-only check below would reject.
    if (method == "GET" && path == kExportPath)
        return exportDownload(state, request);

    if (!startsWith(path, "/api/"))
        return detail(request, 404, "no such page");
    // The token check comes before route matching, so an unknown /api/ path without a valid token
    // gets 401, not 404.
    if (!state.validToken(request.bearer()))
        return detail(request, 401, "a valid session token is required");

    // The catalogue document is already text and is sent as-is, not rebuilt per request.
    if (method == "GET" && path == kAlbumsPath)
        return request.respondText(200, "application/json", state.catalogue.document());
    // A non-GET request on an artwork path matches no route here and ends in the final 404.
    if (auto id = idBetween(path, kAlbumsPath + "/", "/artwork"); id && method == "GET")
        return artwork(state, request, *id);
    if (method == "GET" && path == "/api/v1/zones")
        return request.respond(200, json::object{{"zones", state.zones}});
    if (auto id = idBetween(path, "/api/v1/endpoints/", "/catalogue/queue/play");
        id && method == "POST")
        return play(request, *id);
    if (auto id = idBetween(path, "/api/v1/playback/", "/control/pause"); id && method == "POST")
        return request.respond(200, json::object{{"status", "paused"}, {"endpoint_id", *id}});
    detail(request, 404, "no such route");
}

void handleAgentRoute(State& state, int corePort, Request& request) {
    // The agent checks no token; endpoint id and name are read from State on each request.
    if (request.method() == "GET" && request.path() == "/v1/capabilities")
        return request.respond(200, json::object{{"endpoint_id", state.agentEndpoint},
                                                 {"name", state.agentName},
                                                 {"sample_rates", json::array{44100, 48000}}});
    if (request.method() == "GET" && request.path() == "/foreign")
        return request.respondText(200, "text/html; charset=utf-8", foreignPage(corePort));
    detail(request, 404, "no such route");
}

} // namespace standin
