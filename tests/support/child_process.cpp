/*
 * Runs test child processes through GIO, with standard input from a file and standard output and
 * error sent to files named after temporary files, then on wait gathers those files, the exit
 * status and the elapsed time. TempFile supplies scratch files with given contents and, for
 * ChildProcess, unique names. wait clears the process, so a second wait and the destructor find
 * nothing to do and a later result keeps status -1.
 */
#include "support/child_process.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

namespace testing_support {

TempFile::TempFile(const std::string& contents) {
    gchar* name = nullptr;
    int fd = g_file_open_tmp("halvorine-test-XXXXXX", &name, nullptr);
    // A failed open leaves the path empty, which the destructor takes to mean there is nothing to
    // remove.
    path_ = name ? name : "";
    g_free(name);
    if (fd >= 0) {
        size_t done = 0;
        while (done < contents.size()) {
            ssize_t n = ::write(fd, contents.data() + done, contents.size() - done);
            // A zero or failed write ends the copy early; the file keeps what was written so far.
            if (n <= 0)
                break;
            done += size_t(n);
        }
        ::close(fd);
    }
}

TempFile::~TempFile() {
    if (!path_.empty())
        std::remove(path_.c_str());
}

std::string TempFile::read() const {
    std::ifstream in(path_, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::string& stdinPath,
                           const std::vector<std::pair<std::string, std::string>>& env) {
    TempFile out, err; // names only; the child writes them and we remove them in wait()
    // Both TempFiles are removed when the constructor returns; only their unique names, with a
    // suffix added, are reused for the child's output files.
    outPath_ = out.path() + ".out";
    errPath_ = err.path() + ".err";
    GSubprocessLauncher* launcher = g_subprocess_launcher_new(G_SUBPROCESS_FLAGS_NONE);
    g_subprocess_launcher_set_stdin_file_path(launcher, stdinPath.c_str());
    g_subprocess_launcher_set_stdout_file_path(launcher, outPath_.c_str());
    g_subprocess_launcher_set_stderr_file_path(launcher, errPath_.c_str());
    for (const auto& [name, value] : env)
        g_subprocess_launcher_setenv(launcher, name.c_str(), value.c_str(), TRUE);
    std::vector<const char*> args;
    for (const auto& arg : argv)
        args.push_back(arg.c_str());
    args.push_back(nullptr);
    GError* error = nullptr;
    // Taken just before spawning, so the seconds reported by wait include start-up as well as the
    // run.
    startedAt_ = g_get_monotonic_time();
    process_ = g_subprocess_launcher_spawnv(launcher, args.data(), &error);
    g_object_unref(launcher);
    if (!process_) {
        ADD_FAILURE() << "cannot start " << argv[0] << ": " << error->message;
        g_error_free(error);
    }
}

ChildProcess::~ChildProcess() {
    if (process_) {
        // A child still running at destruction is killed and then reaped, which also deletes its
        // output files.
        g_subprocess_force_exit(process_);
        wait();
    }
}

void ChildProcess::signal(int sig) {
    if (process_)
        g_subprocess_send_signal(process_, sig);
}

ChildResult ChildProcess::wait() {
    ChildResult result;
    if (!process_)
        return result;
    g_subprocess_wait(process_, nullptr, nullptr);
    result.seconds = double(g_get_monotonic_time() - startedAt_) / G_USEC_PER_SEC;
    // A child ended by SIGTERM (15) reports 143, the same number a shell gives.
    result.status = g_subprocess_get_if_exited(process_)
                        ? g_subprocess_get_exit_status(process_)
                        : 128 + g_subprocess_get_term_sig(process_);
    g_clear_object(&process_);
    for (auto [path, into] :
         {std::pair{&outPath_, &result.out}, std::pair{&errPath_, &result.err}}) {
        std::ifstream in(*path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        *into = text.str();
        // Each output file is deleted once read, so the result holds the only copy.
        std::remove(path->c_str());
    }
    return result;
}

ChildResult runChild(const std::vector<std::string>& argv, const std::string& stdinPath,
                     const std::vector<std::pair<std::string, std::string>>& env) {
    ChildProcess child(argv, stdinPath, env);
    return child.wait();
}

} // namespace testing_support
