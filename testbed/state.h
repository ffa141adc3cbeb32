#pragma once

#include "catalogue.h"
#include "options.h"
#include "rules.h"

#include <boost/json.hpp>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace standin {

struct User {
    std::string salt;
    std::string passwordHash;
    std::string role = "admin";
    std::string displayName;
    bool enabled = true;
};

// Everything the stand-in knows: its users and sessions, the master token, the catalogue,
// zones and audio agent, the test rules, and what the web page reported.
class State {
public:
    explicit State(const Options& options);

    // Writes (or keeps) the master-token file and loads persisted users.
    bool start(std::string& error);

    bool configured() const { return !users_.empty(); }
    const std::string& masterToken() const { return masterToken_; }
    const std::string& masterTokenPath() const { return masterTokenPath_; }

    enum class AddResult { Created, Exists };
    AddResult addUser(const std::string& name, const std::string& password, const std::string& role,
                      const std::string& displayName, bool enabled);
    // A fresh session token when name and password match an enabled user.
    std::optional<std::string> login(const std::string& name, const std::string& password);
    const User* userByName(const std::string& name) const;
    bool validToken(const std::string& token) const { return sessions_.count(token) > 0; }
    // Forgets every user and session: the Core is unconfigured again.
    void unconfigure();
    void setNextToken(std::string token) { nextToken_ = std::move(token); }

    std::optional<Rule> takeRule(const std::string& server, const std::string& method,
                                 const std::string& path);
    std::vector<Rule> rules;

    Catalogue catalogue;
    boost::json::array zones;
    std::string agentEndpoint;
    std::string agentName;
    boost::json::array reports; // what the web pages said they saw

    int artworkInFlight = 0;
    int artworkMaxInFlight = 0;

    boost::json::object summary() const;

private:
    void saveUsers() const;
    void loadUsers();

    std::string dataDir_;
    std::string masterTokenPath_;
    std::string masterToken_;
    std::string nextToken_;
    std::map<std::string, User> users_;
    std::map<std::string, std::string> sessions_; // token → user
};

std::string randomHex(size_t bytes);

} // namespace standin
