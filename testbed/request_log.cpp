/*
 * Keeps each request as a JSON object in memory and, when a path was given, also appends it to
 * that file as one flushed line. Each entry is stamped with a sequence number and a wall-clock
 * time in milliseconds.
 */
#include "request_log.h"

#include <glib.h>

namespace standin {

RequestLog::RequestLog(const std::string& path) {
    // An empty path or a file that cannot be opened leaves file_ null, so entries are kept in
    // memory only.
    if (!path.empty() && !(file_ = std::fopen(path.c_str(), "a")))
        g_warning("cannot open request log %s", path.c_str());
}

RequestLog::~RequestLog() {
    if (file_)
        std::fclose(file_);
}

void RequestLog::append(boost::json::object entry) {
    // The number is the count held in memory, so after clear() it starts again at 0.
    entry["seq"] = entries_.size();
    entry["time_ms"] = g_get_real_time() / 1000;
    if (file_) {
        std::string line = boost::json::serialize(entry) + "\n";
        std::fwrite(line.data(), 1, line.size(), file_);
        // Flushing after every line lets the log be read while the process is still running.
        std::fflush(file_);
    }
    entries_.push_back(std::move(entry));
}

void RequestLog::clear() {
    entries_.clear();
}

} // namespace standin
