// Whole-process time of devscout against `pactl -f json list sinks` on the same server,
// alternating, median of N runs each (default 31). Usage (inside scripts/test-env):
//   devscout_bench [--runs N]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

double runMs(const std::vector<const char*>& argv) {
    // The clock spans fork to waitpid, so process creation and exec count in the time.
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        // Output goes to /dev/null, so terminal speed does not affect either program's time.
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        std::vector<char*> args;
        for (const char* a : argv)
            args.push_back(const_cast<char*>(a));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // Reached only if exec fails; the parent treats this, like any non-zero status, as fatal.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // Any abnormal or non-zero exit aborts the whole benchmark.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed (status %d)\n", argv[0], status);
        std::exit(1);
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    // The upper middle for even counts. runs is at least 1, so the vector is never empty.
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    int runs = 31;
    // Only the exact form "--runs N" is read. A non-number or a value below 1 gives 1.
    if (argc == 3 && !std::strcmp(argv[1], "--runs"))
        runs = std::max(1, std::atoi(argv[2]));
    std::vector<double> devscout, pactl;
    // The two programs alternate within each round, so drift over time affects both alike.
    for (int i = 0; i < runs; ++i) {
        devscout.push_back(runMs({DEVSCOUT_PATH}));
        pactl.push_back(runMs({"pactl", "-f", "json", "list", "sinks"}));
    }
    double d = median(devscout), p = median(pactl);
    std::printf("devscout %.2f ms, pactl -f json list sinks %.2f ms (medians of %d, alternating); "
                "ratio %.2f (target <= 1.00)\n",
                d, p, runs, d / p);
    return 0;
}
