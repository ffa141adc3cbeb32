// The administrator's credentials as the secret store keeps them, and the generated password.
#pragma once

#include <optional>
#include <string>

namespace halvorine {

struct Credentials {
    std::string username;
    std::string password;
};

// Compact JSON {"username": ..., "password": ...}.
std::string credentialsJson(const Credentials& credentials);
// The credentials in stored data, when it is a JSON object with both strings non-empty.
std::optional<Credentials> parseCredentials(const std::string& data);

// 36 bytes from the system's cryptographic source as standard Base64 (48 characters); nullopt
// when the source fails.
std::optional<std::string> generatePassword();

} // namespace halvorine
