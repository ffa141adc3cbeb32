#pragma once

#include <string>

namespace standin {

// The stand-in web interface: "/", "/second" and "/frame" on the Core's origin.
std::string webPage(const std::string& path, int agentPort);
// A page on the agent's origin, to show that another origin receives no session.
std::string foreignPage(int corePort);

} // namespace standin
