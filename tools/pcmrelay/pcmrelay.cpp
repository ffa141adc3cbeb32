// pcmrelay: plays raw interleaved PCM from standard input on the default or a chosen output.
// SIGUSR1 pauses, SIGUSR2 resumes, SIGTERM and SIGINT stop at once. Diagnostics are single lines
// on standard error; the exit status tells how it ended (see README.md).
#include "output_queue.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <pthread.h>
#include <time.h>
#include <unistd.h>

namespace {

const int kDefaultRate = 48000;
const unsigned kDefaultChannels = 2;
const int kDefaultBits = 16;
const unsigned kFramesPerBuffer = 1024;
const int kPrimedBuffers = 3;
const useconds_t kPollMicros = 25000;
const long kEndOfInputWaitMicros = 220000;
const char kUsage[] =
    "usage: pcmrelay --rate 48000 --channels 2 --bits 16|24|32 [--device-uid UID]\n";

static_assert(std::atomic<int>::is_always_lock_free, "the flags are set from a signal handler");

} // namespace

static unsigned frame_bytes;
static std::atomic<int> running{1};
static OutputQueue* queue;
static std::atomic<int> input_done{0};
static std::atomic<int> pause_request{0};
static std::atomic<int> resume_request{0};

static void signal_handler(int sig) {
    if (sig == SIGUSR2)
        resume_request = 1;
    else if (sig == SIGUSR1)
        pause_request = 1;
    else
        running = 0;
}

// Whether more input can be read at once (for a pipe: some is waiting in it).
static bool input_ready() {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    return poll(&input, 1, 0) == 1 && (input.revents & POLLIN);
}

// Fills one buffer: reads up to a buffer of standard input straight into the stream's memory
// and queues it. Runs on the main thread while priming, then on the fill thread.
static void audio_fill() {
    if (!running || input_done)
        return;
    const size_t capacity = size_t(frame_bytes) * kFramesPerBuffer;
    void* data = nullptr;
    size_t room = capacity;
    if (int error = queue_begin_block(queue, &data, &room)) {
        if (running) // not after a stop, which closes the stream under a waiting fill
            std::fprintf(stderr, "AudioQueueEnqueueBuffer: %d\n", error);
        running = 0;
        return;
    }
    // fread on a pipe waits for a whole block, so only the last block of a stream is short.
    size_t count = std::fread(data, 1, room < capacity ? room : capacity, stdin);
    if (!running) {
        queue_cancel_block(queue);
        return;
    }
    if (count == 0) {
        queue_cancel_block(queue);
        input_done = 1;
        return;
    }
    if (count % frame_bytes != 0) {
        queue_cancel_block(queue);
        std::fprintf(stderr, "Unaligned PCM frame: %zu bytes, frame=%u\n", count, frame_bytes);
        running = 0;
        return;
    }
    if (int error = queue_commit_block(queue, count, input_ready())) {
        if (running) // not after a stop, which closes the stream under a waiting fill
            std::fprintf(stderr, "AudioQueueEnqueueBuffer: %d\n", error);
        running = 0;
    }
}

static void* fill_thread(void*) {
    while (running && !input_done)
        audio_fill();
    return nullptr;
}

static long elapsed_micros(const timespec& since) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (now.tv_sec - since.tv_sec) * 1000000L + (now.tv_nsec - since.tv_nsec) / 1000;
}

int main(int argc, char** argv) {
    int rate = kDefaultRate;
    unsigned channels = kDefaultChannels;
    int bits = kDefaultBits;
    const char* device_uid = nullptr;

    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        bool takes_value = !std::strcmp(arg, "--rate") || !std::strcmp(arg, "--channels") ||
                           !std::strcmp(arg, "--bits") || !std::strcmp(arg, "--device-uid");
        if (!takes_value || i + 1 >= argc) {
            std::fputs(kUsage, stderr);
            return 2;
        }
        const char* value = argv[++i];
        if (!std::strcmp(arg, "--rate"))
            rate = std::atoi(value);
        else if (!std::strcmp(arg, "--channels"))
            channels = unsigned(std::atoi(value));
        else if (!std::strcmp(arg, "--bits"))
            bits = std::atoi(value);
        else
            device_uid = value;
    }

    if (rate < 8000 || rate > 384000 || channels < 1 || channels > 8 ||
        (bits != 16 && bits != 24 && bits != 32))
        return 2;
    if (channels != 1 && channels != 2 && channels != 6 && channels != 8) {
        std::fprintf(stderr, "Unsupported native PCM channel layout: %d\n", int(channels));
        return 2;
    }
    frame_bytes = channels * unsigned(bits / 8);

    signal(SIGTERM, signal_handler);
    signal(SIGINT, signal_handler);
    signal(SIGUSR1, signal_handler);
    signal(SIGUSR2, signal_handler);

    // The sound server's thread and the fill thread start with these signals blocked, so that
    // the main thread takes them and its poll wakes at once.
    sigset_t handled, previous;
    sigemptyset(&handled);
    for (int sig : {SIGTERM, SIGINT, SIGUSR1, SIGUSR2})
        sigaddset(&handled, sig);
    pthread_sigmask(SIG_BLOCK, &handled, &previous);

    if (int error = queue_new(&queue, rate, channels, unsigned(bits))) {
        std::fprintf(stderr, "AudioQueueNewOutput: %d\n", error);
        return 3;
    }
    if (channels == 6 || channels == 8) {
        if (int error = queue_set_surround_layout(queue)) {
            std::fprintf(stderr, "Surround channel layout could not be configured: %d\n", error);
            queue_close(queue);
            return 4;
        }
    }
    bool chosen = device_uid && *device_uid;
    if (int error = queue_connect(queue, chosen ? device_uid : nullptr)) {
        if (chosen)
            std::fprintf(stderr, "Audio device selection failed: %d\n", error);
        else
            std::fprintf(stderr, "AudioQueueNewOutput: %d\n", error);
        queue_close(queue);
        return chosen ? 4 : 3;
    }

    for (int i = 0; i < kPrimedBuffers && running && !input_done; ++i)
        audio_fill();

    int status = 0;
    pthread_t filler{};
    bool filling = false;
    if (running) {
        if (int error = queue_start(queue)) {
            std::fprintf(stderr, "AudioQueueStart: %d\n", error);
            running = 0;
            status = 3;
        } else {
            filling = pthread_create(&filler, nullptr, fill_thread, nullptr) == 0;
            if (!filling)
                running = 0;
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);

    // End of input plays out what is queued (at least the 220 ms the caller expects), unless a
    // stop arrives meanwhile; a stop or a fill error discards it.
    bool draining = false;
    timespec drain_start{};
    while (running) {
        if (pause_request.exchange(0))
            queue_pause(queue);
        if (resume_request.exchange(0))
            queue_resume(queue);
        if (input_done && !draining) {
            draining = true;
            clock_gettime(CLOCK_MONOTONIC, &drain_start);
            queue_begin_drain(queue);
        }
        if (draining && queue_drained(queue) &&
            elapsed_micros(drain_start) >= kEndOfInputWaitMicros)
            break;
        usleep(kPollMicros);
    }

    if (draining && running) {
        pthread_join(filler, nullptr);
        queue_close(queue);
        return status;
    }
    running = 0;
    queue_stop_now(queue);
    // The fill thread may sit in a read of standard input: leave it; exiting ends it.
    if (filling)
        pthread_detach(filler);
    return status;
}
