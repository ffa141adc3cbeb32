// Time from process start to the main window's first painted frame (overlay drawn), and the
// app's resident memory then; median of N launches each (default 10), run inside scripts/test-env.
// Baseline, launched alternately: bare_window, a gtkmm window with one label.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Both fields stay -1 when no ready byte arrives within the timeout, which main treats as a failed
// launch.
struct Launch {
    double ms = -1;
    long rssKb = -1;
};

// `atol` skips the spaces after the "VmRSS:" label and stops at the unit, so "VmRSS:   5120 kB"
// gives 5120; -1 if the line or the file is missing.
long residentKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

Launch launchOnce(const char* program) {
    int fds[2];
    if (pipe(fds) != 0)
        std::abort();
    // The clock starts before `fork`, so process creation, exec and start-up all count toward the
    // figure.
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        // The child learns the pipe's write end only through this environment variable; the first
        // byte the parent reads from the pipe ends the timing.
        setenv("HALVORINE_READY_FD", std::to_string(fds[1]).c_str(), 1);
        execl(program, program, nullptr);
        _exit(127);
    }
    // Closing the parent's copy of the write end lets a child that exits without writing produce
    // end-of-file, so `read` returns 0 and the launch counts as failed instead of hanging until
    // the timeout.
    close(fds[1]);
    Launch launch;
    pollfd p{fds[0], POLLIN, 0};
    char buffer[64];
    if (poll(&p, 1, 10000) == 1 && read(fds[0], buffer, sizeof buffer) > 0) {
        launch.ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        // Memory is sampled while the process is still alive, just after the ready byte and before
        // SIGTERM.
        launch.rssKb = residentKb(pid);
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    close(fds[0]);
    return launch;
}

// For an even count this takes the upper middle, e.g. four sorted values give index 2; it needs a
// non-empty vector, which main supplies with at least one launch.
template <typename T> T median(std::vector<T> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    int runs = 10;
    if (argc == 3 && !std::strcmp(argv[1], "--runs"))
        runs = std::max(1, std::atoi(argv[2]));
    std::vector<double> times, baseTimes;
    std::vector<long> memory, baseMemory;
    for (int i = 0; i < runs; ++i) {
        // The app and the bare window alternate in each run so slow drift on the machine affects
        // both series alike; one failure of either ends the benchmark with status 1.
        Launch launch = launchOnce(APP_PATH);
        Launch base = launchOnce(BARE_WINDOW_PATH);
        if (launch.ms < 0 || base.ms < 0) {
            std::fprintf(stderr, "launch %d: no first frame within 10 s\n", i + 1);
            return 1;
        }
        times.push_back(launch.ms);
        memory.push_back(launch.rssKb);
        baseTimes.push_back(base.ms);
        baseMemory.push_back(base.rssKb);
    }
    std::printf("start to first frame: app median %.0f ms (worst %.0f), bare window %.0f ms; "
                "%d launches each (target <= 300 ms)\n",
                median(times), *std::max_element(times.begin(), times.end()), median(baseTimes),
                runs);
    std::printf("resident memory then: app %.1f MB, bare window %.1f MB (target <= 120 MB)\n",
                median(memory) / 1024.0, median(baseMemory) / 1024.0);
    return 0;
}
