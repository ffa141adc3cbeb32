#pragma once

#include "http_server.h"

namespace standin {

// The Core service's interface, as the desktop app uses it.
void handleCoreRoute(State& state, int agentPort, Request& request);

// The audio agent: its capability report, plus a page of its own origin for web tests.
void handleAgentRoute(State& state, int corePort, Request& request);

} // namespace standin
