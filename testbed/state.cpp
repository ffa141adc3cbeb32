#include "state.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <glib.h>
#include <glib/gstdio.h>
#include <sstream>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace json = boost::json;

namespace standin {
namespace {

const char* const kDevelopmentTokenPath =
    "Developer/Halvorine-Core-macOS/.runtime-dev/master-token";
const char* const kInstalledTokenPath = "Library/Application Support/Halvorine Core/master-token";

// The stored hash is the hex SHA-256 of "salt:password". A -1 length makes GLib read up to the
// terminating NUL.
std::string hashPassword(const std::string& salt, const std::string& password) {
    std::string salted = salt + ":" + password;
    gchar* hex = g_compute_checksum_for_string(G_CHECKSUM_SHA256, salted.c_str(), -1);
    std::string result(hex);
    g_free(hex);
    return result;
}

// A missing or unreadable file gives an empty string rather than an error.
std::string readSmallFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A string made only of blanks comes back empty: both erase calls then remove everything or
// nothing.
std::string trimmed(std::string text) {
    const char* blanks = " \t\r\n";
    text.erase(0, text.find_first_not_of(blanks));
    text.erase(text.find_last_not_of(blanks) + 1);
    return text;
}

} // namespace

// Returns two lowercase hex digits per byte, so 24 bytes give a 48-character token and 8 give a
// 16-character salt.
std::string randomHex(size_t bytes) {
    std::string raw(bytes, '\0');
    size_t filled = 0;
    while (filled < bytes) {
        // Short reads and EINTR are retried until every byte is filled. Any other failure goes to
        // g_error, which aborts the process.
        ssize_t n = getrandom(raw.data() + filled, bytes - filled, 0);
        if (n > 0)
            filled += size_t(n);
        else if (errno != EINTR)
            g_error("getrandom failed: %s", std::strerror(errno));
    }
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : raw) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

State::State(const Options& options)
    : catalogue(Catalogue::demo()), agentEndpoint(options.agentEndpoint),
      agentName(options.agentName), dataDir_(options.dataDir), nextToken_(options.nextToken) {
    const char* home = g_get_home_dir();
    masterTokenPath_ = std::string(home) + "/" +
                       (options.installedRuntime ? kInstalledTokenPath : kDevelopmentTokenPath);
    // The first zone's id holds a colon and a space, and the playable values are a bool true, a
    // bool false and a string. Clients receive them exactly as they are.
    zones = json::array{
        json::object{{"endpoint_id", "zone:living room"},
                     {"name", "Living Room"},
                     {"playable", true},
                     {"device", "living-room-dac"}},
        json::object{{"endpoint_id", "zone-kitchen"},
                     {"name", "Kitchen"},
                     {"playable", false},
                     {"device", "kitchen-speaker"}},
        json::object{{"endpoint_id", "zone-study"},
                     {"name", "Study"},
                     {"playable", "yes"},
                     {"device", "default"}},
    };
    for (const auto& user : options.users)
        addUser(user.username, user.password, user.role, "Seeded User", true);
    // Rules from the options that fail to parse are dropped without a message.
    for (const auto& description : options.rules) {
        std::string ignored;
        if (auto rule = parseRule(description, ignored))
            rules.push_back(*rule);
    }
}

bool State::start(std::string& error) {
    // The token file's directory is created with mode 0700 before anything is read or written.
    gchar* dir = g_path_get_dirname(masterTokenPath_.c_str());
    int made = g_mkdir_with_parents(dir, 0700);
    g_free(dir);
    if (made != 0) {
        error = "cannot create the master-token directory: " + std::string(std::strerror(errno));
        return false;
    }
    struct stat st {};
    std::string existing;
    // lstat together with S_ISREG means a symlink or a non-regular file at the path is never read,
    // so a new token is made.
    if (lstat(masterTokenPath_.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        existing = trimmed(readSmallFile(masterTokenPath_));
    // An existing token is reused only when its trimmed content has at least 32 characters.
    // Otherwise a 48-character token replaces it.
    masterToken_ = existing.size() >= 32 ? existing : randomHex(24);
    if (masterToken_ != existing) {
        // O_NOFOLLOW makes the open fail on a symlink. The fchmod also narrows an existing file to
        // 0600, because O_CREAT's mode only applies to new files.
        int fd = open(masterTokenPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0600);
        std::string line = masterToken_ + "\n";
        bool ok = fd >= 0 && fchmod(fd, 0600) == 0 &&
                  write(fd, line.data(), line.size()) == ssize_t(line.size());
        if (fd >= 0)
            close(fd);
        if (!ok) {
            error = "cannot write " + masterTokenPath_ + ": " + std::strerror(errno);
            return false;
        }
    }
    if (!dataDir_.empty()) {
        g_mkdir_with_parents(dataDir_.c_str(), 0700);
        // Users seeded by the options override the persisted file and are written over it. Only an
        // empty state reads users.json back.
        if (users_.empty())
            loadUsers();
        else
            saveUsers();
    }
    return true;
}

State::AddResult State::addUser(const std::string& name, const std::string& password,
                                const std::string& role, const std::string& displayName,
                                bool enabled) {
    // A duplicate name is refused and leaves the stored user, password included, unchanged.
    if (users_.count(name))
        return AddResult::Exists;
    User user;
    user.salt = randomHex(8);
    user.passwordHash = hashPassword(user.salt, password);
    user.role = role;
    user.displayName = displayName;
    user.enabled = enabled;
    users_[name] = user;
    saveUsers();
    return AddResult::Created;
}

std::optional<std::string> State::login(const std::string& name, const std::string& password) {
    auto it = users_.find(name);
    // An unknown name, a disabled user and a wrong password all give the same empty result.
    if (it == users_.end() || !it->second.enabled ||
        hashPassword(it->second.salt, password) != it->second.passwordHash)
        return std::nullopt;
    // A token set through setNextToken is handed out once and then cleared, so the following
    // logins get random tokens again.
    std::string token = nextToken_.empty() ? randomHex(24) : std::exchange(nextToken_, {});
    sessions_[token] = name;
    return token;
}

const User* State::userByName(const std::string& name) const {
    auto it = users_.find(name);
    return it == users_.end() ? nullptr : &it->second;
}

void State::unconfigure() {
    users_.clear();
    sessions_.clear();
    saveUsers();
}

std::optional<Rule> State::takeRule(const std::string& server, const std::string& method,
                                    const std::string& path) {
    // Rules are tried in list order, and the first one that matches decides. A rule still counting
    // down after is skipped, so a later rule can apply to the same request.
    for (auto& rule : rules) {
        if (!rule.matches(server, method, path))
            continue;
        if (rule.after > 0) {
            // For example after 2 and times 1: the first two matching requests pass untouched, the
            // third gets the rule, and later ones no longer match it.
            --rule.after;
            continue;
        }
        // Unlimited rules (-1) are never counted down. The caller receives a copy, so the counters
        // only change here.
        if (rule.times > 0)
            --rule.times;
        return rule;
    }
    return std::nullopt;
}

json::object State::summary() const {
    json::array names;
    for (const auto& [name, user] : users_)
        names.push_back(json::value(name));
    return json::object{{"configured", configured()},
                        {"users", std::move(names)},
                        {"sessions", sessions_.size()},
                        {"master_token_path", masterTokenPath_},
                        {"albums", catalogue.size()},
                        {"artwork_in_flight", artworkInFlight},
                        {"artwork_max_in_flight", artworkMaxInFlight},
                        {"rules", rules.size()}};
}

void State::saveUsers() const {
    if (dataDir_.empty())
        return;
    json::object users;
    for (const auto& [name, u] : users_)
        users[name] = json::object{{"salt", u.salt},
                                   {"password_sha256", u.passwordHash},
                                   {"role", u.role},
                                   {"display_name", u.displayName},
                                   {"enabled", u.enabled}};
    std::string path = dataDir_ + "/users.json";
    std::string text = json::serialize(json::object{{"users", users}});
    GError* error = nullptr;
    // G_FILE_SET_CONTENTS_CONSISTENT replaces users.json as a whole, so a reader sees either the
    // old file or the new one. The mode is 0600.
    if (!g_file_set_contents_full(path.c_str(), text.data(), gssize(text.size()),
                                  G_FILE_SET_CONTENTS_CONSISTENT, 0600, &error)) {
        g_warning("cannot save users: %s", error->message);
        g_error_free(error);
    }
}

void State::loadUsers() {
    std::string text = readSmallFile(dataDir_ + "/users.json");
    if (text.empty())
        return;
    boost::system::error_code ec;
    json::value doc = json::parse(text, ec);
    const json::object* users = nullptr;
    // Anything other than an object with a "users" object counts as unreadable, and it is ignored
    // with a warning.
    if (!ec && doc.is_object())
        if (const auto* u = doc.as_object().if_contains("users"))
            users = u->if_object();
    if (!users) {
        g_warning("ignoring unreadable %s/users.json", dataDir_.c_str());
        return;
    }
    for (const auto& [name, value] : *users) {
        const auto* u = value.if_object();
        if (!u)
            continue;
        // A missing or non-string field becomes an empty string. The role is therefore empty
        // rather than the struct's default when it is absent.
        auto text = [&](const char* key) {
            const auto* v = u->if_contains(key);
            return v && v->is_string() ? std::string(v->get_string()) : std::string();
        };
        const auto* enabled = u->if_contains("enabled");
        // enabled is false only when it is stored as the boolean false. A missing or non-bool
        // value loads as enabled.
        users_[std::string(name)] =
            User{text("salt"), text("password_sha256"), text("role"), text("display_name"),
                 !enabled || !enabled->is_bool() || enabled->get_bool()};
    }
}

} // namespace standin
