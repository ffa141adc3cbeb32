#pragma once

#include <gio/gio.h>
#include <string>
#include <vector>

namespace testing_support {

struct ChildResult {
    int status = -1; // exit status, or 128 + signal
    std::string out;
    std::string err;
    double seconds = 0;
};

// A child process for tests. Standard input is a file (or /dev/null); standard output and error
// are collected into files, so a chatty child never blocks on a full pipe.
class ChildProcess {
public:
    ChildProcess(const std::vector<std::string>& argv, const std::string& stdinPath = "/dev/null",
                 const std::vector<std::pair<std::string, std::string>>& env = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return process_ != nullptr; }
    void signal(int sig);
    ChildResult wait();

private:
    GSubprocess* process_ = nullptr;
    std::string outPath_, errPath_;
    gint64 startedAt_ = 0;
};

// Runs to the end and collects everything.
ChildResult runChild(const std::vector<std::string>& argv,
                     const std::string& stdinPath = "/dev/null",
                     const std::vector<std::pair<std::string, std::string>>& env = {});

// A file of the given bytes in the test's temporary directory, removed with the object.
class TempFile {
public:
    explicit TempFile(const std::string& contents = "");
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::string& path() const { return path_; }
    std::string read() const;

private:
    std::string path_;
};

} // namespace testing_support
