#pragma once

#include <boost/json.hpp>
#include <cstdio>
#include <string>

namespace standin {

// Every request, appended as one JSON line (and kept in memory for GET /test/log).
class RequestLog {
public:
    explicit RequestLog(const std::string& path);
    ~RequestLog();
    RequestLog(const RequestLog&) = delete;
    RequestLog& operator=(const RequestLog&) = delete;

    void append(boost::json::object entry);
    const boost::json::array& entries() const { return entries_; }
    void clear();

private:
    FILE* file_ = nullptr;
    boost::json::array entries_;
};

} // namespace standin
