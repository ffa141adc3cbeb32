#pragma once

#include <boost/json.hpp>
#include <map>
#include <string>

namespace testing_support {

struct HttpResult {
    int status = 0;    // 0 when no HTTP reply came
    std::string error; // the transport error, if any
    std::string body;
    std::string contentType;
    std::map<std::string, std::string> headers;
    boost::json::value json() const; // null when the body is not JSON
};

// A blocking HTTP call for tests (libsoup, 10 s time-out).
HttpResult httpRequest(const std::string& method, const std::string& url,
                       const std::string& body = "",
                       const std::map<std::string, std::string>& headers = {});

} // namespace testing_support
