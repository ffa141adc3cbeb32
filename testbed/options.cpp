/*
 * Turns command-line arguments into Options. Every option except --installed takes the next
 * argument as its value. The first bad value or unknown option stops parsing, sets error and
 * returns nullopt. Scalar options given twice keep the last value, while --user and --rule
 * accumulate in order.
 */
#include "options.h"

#include <charconv>
#include <cstring>

namespace standin {

const char* const kUsage =
    "usage: halvorine-standin [--port N] [--agent-port N] [--installed] [--data-dir DIR]\n"
    "         [--log FILE] [--catalogue FILE | --albums N] [--user NAME:PASSWORD[:ROLE]]...\n"
    "         [--rule JSON]... [--next-token TEXT] [--agent-endpoint ID] [--agent-name NAME]\n"
    "Ports may be 0 to pick free ones; the ready line names the ones in use.\n";

namespace {

// The whole text must be a number: "12" passes, while "12x", "" and " 12" fail. A leading minus
// parses, so callers check the sign themselves.
bool parseNumber(const char* text, long& out) {
    const char* end = text + std::strlen(text);
    auto [ptr, ec] = std::from_chars(text, end, out);
    return ec == std::errc() && ptr == end;
}

bool parseUser(const std::string& text, UserSeed& user) {
    // Splits at the first two colons: "ann:pw" gives no role, "ann:pw:admin" gives role admin, and
    // "ann:pw:a:b" gives role "a:b" because text after the second colon is kept whole. An empty
    // name (":pw") or empty password ("ann:" or "ann::admin") is rejected.
    auto first = text.find(':');
    if (first == std::string::npos || first == 0)
        return false;
    user.username = text.substr(0, first);
    auto second = text.find(':', first + 1);
    user.password = text.substr(first + 1, second == std::string::npos ? std::string::npos
                                                                       : second - first - 1);
    if (second != std::string::npos)
        user.role = text.substr(second + 1);
    return !user.password.empty();
}

} // namespace

std::optional<Options> parseOptions(int argc, char** argv, std::string& error) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--installed") {
            options.installedRuntime = true;
            continue;
        }
        // An unknown option given last also lands here, hence the combined message; an unknown
        // option followed by an argument consumes it and fails in the final branch.
        if (i + 1 >= argc) {
            error = "missing value or unknown option: " + arg;
            return std::nullopt;
        }
        const char* value = argv[++i];
        long number = 0;
        if (arg == "--port" || arg == "--agent-port" || arg == "--albums") {
            // Ports must lie in 0..65535, where 0 asks for a free port; --albums only has to be
            // non-negative.
            if (!parseNumber(value, number) || number < 0 ||
                (arg != "--albums" && number > 65535)) {
                error = "bad number for " + arg + ": " + value;
                return std::nullopt;
            }
            if (arg == "--port")
                options.port = int(number);
            else if (arg == "--agent-port")
                options.agentPort = int(number);
            else
                options.generatedAlbums = number;
        } else if (arg == "--data-dir") {
            options.dataDir = value;
        } else if (arg == "--log") {
            options.logPath = value;
        } else if (arg == "--catalogue") {
            options.catalogueFile = value;
        } else if (arg == "--user") {
            UserSeed user;
            if (!parseUser(value, user)) {
                error = std::string("bad --user (NAME:PASSWORD[:ROLE]): ") + value;
                return std::nullopt;
            }
            options.users.push_back(user);
        } else if (arg == "--rule") {
            boost::system::error_code ec;
            auto rule = boost::json::parse(value, ec);
            if (ec || !rule.is_object()) {
                error = std::string("--rule needs a JSON object: ") + value;
                return std::nullopt;
            }
            // Only the object shape is checked here; the rule's fields are not examined.
            options.rules.push_back(rule.as_object());
        } else if (arg == "--next-token") {
            options.nextToken = value;
        } else if (arg == "--agent-endpoint") {
            options.agentEndpoint = value;
        } else if (arg == "--agent-name") {
            options.agentName = value;
        } else {
            error = "unknown option: " + arg;
            return std::nullopt;
        }
    }
    return options;
}

} // namespace standin
