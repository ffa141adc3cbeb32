/*
 * Parses the JSON description of a test rule and decides whether a request is one it applies to.
 * parseRule rejects the whole rule on the first bad key. matches only compares the request and the
 * count left; the after and times counters are applied by the caller.
 */
#include "rules.h"

namespace standin {

bool Rule::matches(const std::string& srv, const std::string& m, const std::string& p) const {
    // A times of 0 means the rule is used up, so it stops matching. The default of -1 never
    // reaches 0 here.
    if (srv != server || (!method.empty() && method != m) || times == 0)
        return false;
    if (!path.empty() && path.back() == '*')
        return p.compare(0, path.size() - 1, path, 0, path.size() - 1) == 0;
    return path == p;
}

std::optional<Rule> parseRule(const boost::json::object& description, std::string& error) {
    Rule rule;
    // Any key the rule does not know, or a known key with the wrong JSON type, fails the whole
    // rule. "body" takes a value of any type.
    for (const auto& [key, value] : description) {
        if (key == "server" && value.is_string())
            rule.server = value.get_string();
        else if (key == "method" && value.is_string())
            rule.method = value.get_string();
        else if (key == "path" && value.is_string())
            rule.path = value.get_string();
        else if (key == "status" && value.is_int64())
            rule.status = int(value.get_int64());
        else if (key == "body")
            rule.body = value;
        else if (key == "raw" && value.is_string())
            rule.raw = std::string(value.get_string());
        else if (key == "delay_ms" && value.is_int64())
            rule.delayMs = int(value.get_int64());
        else if (key == "hang" && value.is_bool())
            rule.hang = value.get_bool();
        else if (key == "close" && value.is_bool())
            rule.close = value.get_bool();
        else if (key == "cut" && value.is_bool())
            rule.cut = value.get_bool();
        else if (key == "times" && value.is_int64())
            rule.times = int(value.get_int64());
        else if (key == "after" && value.is_int64())
            rule.after = int(value.get_int64());
        else {
            error = "rule: unknown or mistyped key \"" + std::string(key) + "\"";
            return std::nullopt;
        }
    }
    // Only a path and a valid server are required. A rule with no method matches every method.
    if (rule.path.empty()) {
        error = "rule: \"path\" is required";
        return std::nullopt;
    }
    if (rule.server != "core" && rule.server != "agent") {
        error = "rule: \"server\" is \"core\" or \"agent\"";
        return std::nullopt;
    }
    return rule;
}

} // namespace standin
