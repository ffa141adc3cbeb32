#pragma once

#include <boost/json.hpp>
#include <optional>
#include <string>

namespace standin {

// A test-controlled misbehaviour for matching requests: a delay, a forced status, a reply that
// never comes, a connection closed with nothing sent, or a reply cut off in the middle of its body.
struct Rule {
    std::string server = "core"; // "core" or "agent"
    std::string method;          // empty matches any
    std::string path;            // exact, or a prefix when it ends in '*'
    std::optional<int> status;
    boost::json::value body; // forced reply body; null gives {"detail": "forced by test rule"}
    std::optional<std::string> raw; // forced reply bytes as they stand (empty allowed)
    int delayMs = 0;
    bool hang = false;
    bool close = false;
    bool cut = false;
    int times = -1; // matches left; -1 is unlimited
    int after = 0;  // matches let through untouched before the rule applies

    bool matches(const std::string& server, const std::string& method,
                 const std::string& path) const;
};

std::optional<Rule> parseRule(const boost::json::object& description, std::string& error);

} // namespace standin
