/*
 * Turns the administrator's credentials into the compact JSON the secret store keeps and back, and
 * makes new passwords from the kernel's random source as Base64.
 */
#include "core/credentials.h"

#include "core/json_values.h"

#include <cerrno>
#include <glib.h>
#include <sys/random.h>

namespace halvorine {

std::string credentialsJson(const Credentials& credentials) {
    return boost::json::serialize(boost::json::object{{"username", credentials.username},
                                                      {"password", credentials.password}});
}

std::optional<Credentials> parseCredentials(const std::string& data) {
    boost::system::error_code ec;
    auto value = boost::json::parse(data, ec);
    if (ec || !value.is_object())
        return std::nullopt;
    Credentials credentials{Str(value.as_object(), "username"), Str(value.as_object(), "password")};
    if (credentials.username.empty() || credentials.password.empty())
        return std::nullopt;
    return credentials;
}

std::optional<std::string> generatePassword() {
    unsigned char bytes[36];
    size_t filled = 0;
    // getrandom may fill fewer bytes than asked, so the loop resumes where it stopped; EINTR
    // retries, any other error or a zero return gives nullopt.
    while (filled < sizeof bytes) {
        ssize_t n = getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return std::nullopt;
        filled += size_t(n);
    }
    // 36 bytes is a multiple of 3, so the text is exactly 48 characters with no padding.
    gchar* encoded = g_base64_encode(bytes, sizeof bytes);
    std::string password(encoded);
    g_free(encoded);
    return password;
}

} // namespace halvorine
