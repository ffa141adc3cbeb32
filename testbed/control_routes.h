#pragma once

#include "http_server.h"

namespace standin {

// /test/...: what tests use to steer the stand-in and read what it saw.
//   GET  /test/state    configured, users, sessions, artwork concurrency, ...
//   GET  /test/log      every request so far; DELETE clears it
//   GET  /test/reports  what the web pages reported; POST adds one (CORS open)
//   POST /test/control  {"rules": [...]} replaces the rules (each {"path", "server", "method",
//                       "status", "body" or "raw", "delay_ms", "hang", "close", "cut", "times",
//                       "after"}),
//                       {"add_rules": [...]} appends,
//                       {"configured": false} forgets all users, {"users": [{"username",
//                       "password", "role"}]} adds users, {"next_token": "..."},
//                       {"zones": [...]}, {"albums": [...]} or {"generate_albums": N},
//                       {"agent": {"endpoint_id", "name"}}, {"reset_stats": true}
void handleControlRoute(State& state, RequestLog& log, Request& request);

} // namespace standin
