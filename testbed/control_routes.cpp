/*
 * Serves the /test/ routes through which a test inspects and reconfigures the server's State and
 * RequestLog. `handleControlRoute` matches path and method and answers with the state summary, the
 * request log or the stored reports, and sends 404 for anything else. POST /test/control hands a
 * JSON object to `applyControl`, which applies each recognised key in a fixed order and stops at
 * the first rule error, returning 400; keys applied before that error stay applied. Each rule list
 * is parsed in full before any of it is added.
 */
#include "control_routes.h"

namespace json = boost::json;

namespace standin {
namespace {

// A missing key and a non-string value both read as an empty string.
std::string stringOf(const json::object& object, const char* key) {
    const auto* value = object.if_contains(key);
    return value && value->is_string() ? std::string(value->get_string()) : std::string();
}

// Rules go into a local vector first, so one bad entry adds none of the list. When `parseRule`
// fails without setting an error, or an entry is not an object, the generic message is used.
bool addRules(State& state, const json::value& descriptions, std::string& error) {
    if (!descriptions.is_array()) {
        error = "rules must be an array";
        return false;
    }
    std::vector<Rule> parsed;
    for (const auto& description : descriptions.as_array()) {
        auto rule =
            description.is_object() ? parseRule(description.as_object(), error) : std::nullopt;
        if (!rule) {
            if (error.empty())
                error = "each rule is an object";
            return false;
        }
        parsed.push_back(*rule);
    }
    state.rules.insert(state.rules.end(), parsed.begin(), parsed.end());
    return true;
}

bool applyControl(State& state, const json::object& control, std::string& error) {
    if (const auto* rules = control.if_contains("rules")) {
        // Clearing comes before parsing, so "rules": [] removes all rules, and a list that fails
        // leaves no rules at all.
        state.rules.clear();
        if (!addRules(state, *rules, error))
            return false;
    }
    // Because "rules" is handled first, a request carrying both keys replaces the rules and then
    // appends to them.
    if (const auto* rules = control.if_contains("add_rules");
        rules && !addRules(state, *rules, error))
        return false;
    // Only an explicit false unconfigures; true or a non-boolean value is ignored.
    if (const auto* configured = control.if_contains("configured");
        configured && configured->is_bool() && !configured->get_bool())
        state.unconfigure();
    if (const auto* users = control.if_contains("users"); users && users->is_array())
        for (const auto& user : users->as_array())
            if (const auto* u = user.if_object(); u && !stringOf(*u, "username").empty()) {
                auto role = stringOf(*u, "role");
                state.addUser(stringOf(*u, "username"), stringOf(*u, "password"),
                              role.empty() ? "admin" : role, "Test User", true);
            }
    if (const auto* token = control.if_contains("next_token"); token && token->is_string())
        state.setNextToken(std::string(token->get_string()));
    if (const auto* zones = control.if_contains("zones"); zones && zones->is_array())
        state.zones = zones->as_array();
    if (const auto* albums = control.if_contains("albums"); albums && albums->is_array())
        state.catalogue = Catalogue::fromAlbums(albums->as_array());
    // This is checked after "albums", so when both are given the generated catalogue wins; either
    // one replaces the Catalogue and with it any cached document.
    if (const auto* count = control.if_contains("generate_albums"); count && count->is_int64())
        state.catalogue = Catalogue::generated(long(count->get_int64()));
    if (const auto* agent = control.if_contains("agent"); agent && agent->is_object()) {
        state.agentEndpoint = stringOf(agent->as_object(), "endpoint_id");
        state.agentName = stringOf(agent->as_object(), "name");
    }
    // Any value triggers this: the maximum is set back to the current in-flight count so it is
    // measured afresh from now on.
    if (control.contains("reset_stats"))
        state.artworkMaxInFlight = state.artworkInFlight;
    return true;
}

} // namespace

void handleControlRoute(State& state, RequestLog& log, Request& request) {
    const auto& method = request.method();
    const auto& path = request.path();
    if (path == "/test/state" && method == "GET")
        return request.respond(200, state.summary());
    if (path == "/test/log" && method == "GET")
        return request.respond(200, log.entries());
    if (path == "/test/log" && method == "DELETE") {
        log.clear();
        return request.respond(200, json::object{{"ok", true}});
    }
    if (path == "/test/reports" && method == "GET")
        return request.respond(200, state.reports);
    if (path == "/test/report" && method == "POST") {
        // The header is added before validation, so a 400 reply carries it too.
        request.addHeader("Access-Control-Allow-Origin", "*");
        if (!request.json() || !request.json()->is_object())
            return request.respond(400, json::object{{"detail", "a JSON object is required"}});
        state.reports.push_back(*request.json());
        return request.respond(200, json::object{{"ok", true}});
    }
    if (path == "/test/control" && method == "POST") {
        std::string error;
        if (!request.json() || !request.json()->is_object())
            return request.respond(400, json::object{{"detail", "a JSON object is required"}});
        if (!applyControl(state, request.json()->as_object(), error))
            return request.respond(400, json::object{{"detail", error}});
        // A successful control request replies with the summary as it stands after the changes.
        return request.respond(200, state.summary());
    }
    request.respond(404, json::object{{"detail", "no such control route"}});
}

} // namespace standin
