// The request routine every JSON call to the Core goes through.
#include "shell/core_app.h"

namespace halvorine {

void CoreApp::request(const std::string& path, const std::optional<std::string>& method,
                      const std::optional<boost::json::value>& body, bool authorized,
                      JsonCallback callback) {
    // Read now, when the request is built: the bootstrap holds the master token only this long.
    const std::string bearer = authorized ? sessionToken : std::string();
    std::optional<std::string> json;
    if (body)
        json = boost::json::serialize(*body);
    http_.send(baseURL + path, method.value_or("GET"), json, bearer, std::move(callback));
}

} // namespace halvorine
