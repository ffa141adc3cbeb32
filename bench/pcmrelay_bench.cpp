// pcmrelay against pacat at the same latency (64 ms; 32 ms at 96 kHz, where pcmrelay's three
// 1024-frame buffers are 32 ms, and at 64 ms besides), alternating in one run:
//   CPU seconds per minute of audio, for 48 kHz/2 ch/S16 and 96 kHz/6 ch/S32, with what a bare
//   25 ms polling loop costs on this machine beside it;
//   SIGTERM to exit, and SIGUSR1 to silence on the sink's monitor (medians).
// Usage (inside scripts/test-env): pcmrelay_bench [--seconds N] [--rounds N]
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Format {
    const char* label;
    const char* sink;
    int rate, channels, bits;
    int frameBytes() const { return channels * bits / 8; }
    std::string paFormat() const { return "s" + std::to_string(bits) + "le"; }
};

std::string noiseFile(const Format& f, double seconds) {
    char path[] = "/tmp/pcmrelay-bench-XXXXXX";
    int fd = mkstemp(path);
    std::mt19937 random(7);
    std::vector<char> block(1 << 16);
    size_t total = size_t(seconds * f.rate) * f.frameBytes();
    for (size_t done = 0; done < total;) {
        for (auto& b : block)
            b = char(random() | 1);
        size_t n = std::min(block.size(), total - done);
        if (write(fd, block.data(), n) != ssize_t(n))
            std::abort();
        done += n;
    }
    close(fd);
    return path;
}

pid_t spawn(const std::vector<std::string>& args, const std::string& input, int* stdoutPipe) {
    int fds[2] = {-1, -1};
    if (stdoutPipe && pipe(fds) != 0)
        std::abort();
    pid_t pid = fork();
    if (pid == 0) {
        int in = open(input.c_str(), O_RDONLY);
        dup2(in, 0);
        if (stdoutPipe)
            dup2(fds[1], 1);
        std::vector<char*> argv;
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    if (stdoutPipe) {
        close(fds[1]);
        *stdoutPipe = fds[0];
    }
    return pid;
}

double waitCpu(pid_t pid) {
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

std::vector<std::string> relayArgs(const Format& f) {
    return {PCMRELAY_PATH,
            "--rate",
            std::to_string(f.rate),
            "--channels",
            std::to_string(f.channels),
            "--bits",
            std::to_string(f.bits),
            "--device-uid",
            f.sink};
}

std::vector<std::string> pacatArgs(const Format& f, int latencyMs = 64) {
    return {"pacat",
            "--raw",
            "--latency-msec=" + std::to_string(latencyMs),
            "--format=" + f.paFormat(),
            "--rate=" + std::to_string(f.rate),
            "--channels=" + std::to_string(f.channels),
            "-d",
            f.sink};
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// A process that only wakes every 25 ms for the given time: its CPU is what pcmrelay's 25 ms
// polling loop costs by itself on this machine, whatever the audio path does. (It idles, so it
// runs beside pacat without disturbing it.)
pid_t spawnPollingOnly(double seconds) {
    pid_t pid = fork();
    if (pid == 0) {
        for (long i = 0; i < long(seconds * 40); ++i)
            usleep(25000);
        _exit(0);
    }
    return pid;
}

// Milliseconds from SIGTERM to the process having exited.
double termToExit(const Format& f, const std::string& input) {
    pid_t pid = spawn(relayArgs(f), input, nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    auto sent = Clock::now();
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
}

// Milliseconds from SIGUSR1 to the first silent block read from the sink's monitor (parec at
// 10 ms latency; that latency is part of the figure).
double pauseToSilence(const Format& f, const std::string& input) {
    int capture = -1;
    pid_t parec = spawn({"parec", "--raw", "-d", std::string(f.sink) + ".monitor",
                         "--format=" + f.paFormat(), "--rate=" + std::to_string(f.rate),
                         "--channels=" + std::to_string(f.channels), "--latency-msec=10"},
                        "/dev/null", &capture);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    pid_t relay = spawn(relayArgs(f), input, nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // Drain what is buffered, then pause and watch for silence.
    std::vector<char> buffer(1 << 16);
    fcntl(capture, F_SETFL, O_NONBLOCK);
    while (read(capture, buffer.data(), buffer.size()) > 0) {
    }
    auto sent = Clock::now();
    kill(relay, SIGUSR1);
    double result = -1;
    const size_t silentRun = size_t(f.frameBytes()) * f.rate / 200; // 5 ms of zeros
    size_t zeros = 0;
    while (result < 0 && Clock::now() - sent < std::chrono::seconds(2)) {
        pollfd p{capture, POLLIN, 0};
        poll(&p, 1, 100);
        ssize_t n = read(capture, buffer.data(), buffer.size());
        for (ssize_t i = 0; i < n && result < 0; ++i) {
            zeros = buffer[size_t(i)] ? 0 : zeros + 1;
            if (zeros >= silentRun)
                result = std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
        }
    }
    kill(relay, SIGTERM);
    waitpid(relay, nullptr, 0);
    kill(parec, SIGTERM);
    waitpid(parec, nullptr, 0);
    close(capture);
    return result;
}

} // namespace

int main(int argc, char** argv) {
    double seconds = 60;
    int rounds = 1;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--seconds"))
            seconds = std::atof(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--rounds"))
            rounds = std::atoi(argv[i + 1]);
    }
    const Format formats[] = {{"48 kHz / 2 ch / S16", "halvorine_stereo", 48000, 2, 16},
                              {"96 kHz / 6 ch / S32", "halvorine_51", 96000, 6, 32}};
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::printf("pcmrelay vs pacat --raw --latency-msec=64, %.0f s of audio, %d round(s), "
                "alternating\n",
                seconds, rounds);
    for (const auto& f : formats) {
        std::string input = noiseFile(f, seconds);
        const int ownLatencyMs = 3 * 1024 * 1000 / f.rate;
        std::vector<double> relayCpu, pacatCpu, pacatOwnCpu, pollingCpu;
        for (int r = 0; r < rounds; ++r) {
            relayCpu.push_back(waitCpu(spawn(relayArgs(f), input, nullptr)) * 60 / seconds);
            pid_t poller = spawnPollingOnly(seconds);
            pacatCpu.push_back(waitCpu(spawn(pacatArgs(f), input, nullptr)) * 60 / seconds);
            pollingCpu.push_back(waitCpu(poller) * 60 / seconds);
            if (ownLatencyMs != 64)
                pacatOwnCpu.push_back(waitCpu(spawn(pacatArgs(f, ownLatencyMs), input, nullptr)) *
                                      60 / seconds);
        }
        // The target compares at the same latency: pacat at pcmrelay's own where that is not 64 ms.
        double relay = median(relayCpu), at64 = median(pacatCpu);
        double same = pacatOwnCpu.empty() ? at64 : median(pacatOwnCpu);
        double polling = median(pollingCpu);
        std::printf(
            "%-22s CPU s per audio minute: pcmrelay %.3f, pacat at the same latency (%d ms) "
            "%.3f, ratio %.2f (target <= 1.10)\n",
            f.label, relay, ownLatencyMs, same, same > 0 ? relay / same : 0);
        if (!pacatOwnCpu.empty())
            std::printf("%-22s   pacat at 64 ms %.3f, ratio %.2f\n", "", at64,
                        at64 > 0 ? relay / at64 : 0);
        std::printf("%-22s   a bare 25 ms polling loop %.3f; pcmrelay less that, over pacat at the "
                    "same latency: %.2f\n",
                    "", polling, same > 0 ? (relay - polling) / same : 0);
        unlink(input.c_str());
    }
    const Format& f = formats[0];
    std::string input = noiseFile(f, 10);
    std::vector<double> term, pause;
    for (int i = 0; i < 7; ++i) {
        term.push_back(termToExit(f, input));
        pause.push_back(pauseToSilence(f, input));
    }
    unlink(input.c_str());
    std::printf("SIGTERM to exit: median %.1f ms (7 runs)\n", median(term));
    std::printf("SIGUSR1 to silence on the monitor: median %.1f ms (7 runs, includes parec's "
                "10 ms capture latency)\n",
                median(pause));
    return 0;
}
