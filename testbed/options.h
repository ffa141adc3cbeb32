#pragma once

#include <boost/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace standin {

struct UserSeed {
    std::string username;
    std::string password;
    std::string role = "admin";
};

struct Options {
    int port = 18080;
    int agentPort = 18091;
    bool installedRuntime = false; // selects the installed master-token path
    std::string dataDir;           // where users persist; empty keeps them in memory
    std::string logPath;           // JSON-lines request log; empty logs to memory only
    std::string catalogueFile;     // JSON file with {"albums": [...]} or a bare array
    std::optional<long> generatedAlbums;
    std::vector<UserSeed> users;
    std::vector<boost::json::object> rules;
    std::string nextToken;
    std::string agentEndpoint = "coreaudio:standin-default-output";
    std::string agentName = "Stand-in Output";
};

// Parses argv; on a bad argument returns nullopt and writes the reason into `error`.
std::optional<Options> parseOptions(int argc, char** argv, std::string& error);

extern const char* const kUsage;

} // namespace standin
