#include "output_queue.h"

#include <algorithm>
#include <atomic>
#include <pulse/pulseaudio.h>
#include <semaphore>
#include <sys/eventfd.h>
#include <unistd.h>
#include <utility>

// Once playing, stream memory goes round between the loop thread and the fill thread without the
// fill thread ever taking the loop's lock: when the server asks for data, the loop thread begins
// as many whole blocks as fit in one piece of stream memory and lends it; the fill thread reads
// blocks into it and hands it back through an eventfd; the loop thread writes it and lends the
// next. One lend per request keeps each thread to one wake-up per request (taking the lock from
// the fill thread made both threads wait for each other on every block). Before playing, the
// main thread primes the stream directly under the lock.
struct OutputQueue {
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    pa_stream* stream = nullptr;
    pa_sample_spec format{};
    pa_channel_map map{};
    size_t block_bytes = 0;
    bool started = false; // set before the fill thread exists
    std::atomic<bool> drained{false};

    void* lent = nullptr; // blocks begun in the stream and not yet written
    size_t lent_bytes = 0;
    char* filling = nullptr; // the fill thread's view of the lent memory
    size_t filled = 0;
    std::counting_semaphore<> lent_ready{0}; // memory was lent, or lending has ended
    std::atomic<int> lend_error{0};          // why nothing more will be lent
    std::atomic<size_t> returned_bytes{0};
    int returned_fd = -1; // the fill thread's hand-back wakes the loop through it
    pa_io_event* returned_event = nullptr;
};

namespace {

// Holds the threaded loop's lock for a scope.
struct LoopLock {
    explicit LoopLock(OutputQueue* q) : loop(q->loop) { pa_threaded_mainloop_lock(loop); }
    ~LoopLock() { pa_threaded_mainloop_unlock(loop); }
    pa_threaded_mainloop* loop;
};

void signal_loop(OutputQueue* q) {
    pa_threaded_mainloop_signal(q->loop, 0);
}

int context_error(OutputQueue* q) {
    int error = pa_context_errno(q->context);
    return error ? error : PA_ERR_UNKNOWN;
}

// Runs an operation to its end with the lock held; its callback stores success into *ok.
bool finish(OutputQueue* q, pa_operation* op, const int* ok) {
    if (!op)
        return false;
    while (pa_operation_get_state(op) == PA_OPERATION_RUNNING)
        pa_threaded_mainloop_wait(q->loop);
    pa_operation_unref(op);
    return *ok;
}

struct SuccessWaiter {
    OutputQueue* queue;
    int ok = 0;
    static void done(pa_stream*, int success, void* self) {
        auto* w = static_cast<SuccessWaiter*>(self);
        w->ok = success;
        signal_loop(w->queue);
    }
};

bool cork(OutputQueue* q, int paused) {
    SuccessWaiter waiter{q};
    return finish(q, pa_stream_cork(q->stream, paused, &SuccessWaiter::done, &waiter), &waiter.ok);
}

// Ends lending: a fill thread waiting for memory, or asking for more, gets the error.
void stop_lending(OutputQueue* q, int error) {
    int none = 0;
    if (q->lend_error.compare_exchange_strong(none, error))
        q->lent_ready.release();
}

// The rest run on the loop thread or with the lock held.
void lend_if_room(OutputQueue* q) {
    if (!q->started || q->lent || q->lend_error)
        return;
    if (pa_stream_get_state(q->stream) != PA_STREAM_READY)
        return;
    size_t room = pa_stream_writable_size(q->stream);
    if (room == size_t(-1) || room < q->block_bytes)
        return;
    // Stream memory comes in pieces of at most 64 KiB: it may hold fewer blocks than asked for.
    size_t bytes = room - room % q->block_bytes;
    if (pa_stream_begin_write(q->stream, &q->lent, &bytes) < 0) {
        q->lent = nullptr;
        stop_lending(q, context_error(q));
        return;
    }
    q->lent_bytes = bytes > q->block_bytes ? bytes - bytes % q->block_bytes : bytes;
    q->lent_ready.release();
}

// Writes what the fill thread handed back, if it has not been written yet.
void write_returned(OutputQueue* q) {
    void* data = std::exchange(q->lent, nullptr);
    size_t bytes = q->returned_bytes.load(std::memory_order_acquire);
    if (!data)
        return;
    if (bytes == 0)
        pa_stream_cancel_write(q->stream);
    else if (pa_stream_write(q->stream, data, bytes, nullptr, 0, PA_SEEK_RELATIVE) < 0)
        stop_lending(q, context_error(q));
}

void on_returned(pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags_t, void* d) {
    auto* q = static_cast<OutputQueue*>(d);
    eventfd_t ignored;
    eventfd_read(fd, &ignored);
    write_returned(q);
    lend_if_room(q);
}

// Fill thread.
void hand_back(OutputQueue* q) {
    q->filling = nullptr;
    q->returned_bytes.store(std::exchange(q->filled, 0), std::memory_order_release);
    eventfd_write(q->returned_fd, 1);
}

pa_sample_format_t sample_format(unsigned bits) {
    return bits == 16 ? PA_SAMPLE_S16LE : bits == 24 ? PA_SAMPLE_S24LE : PA_SAMPLE_S32LE;
}

int make_stream(OutputQueue* q) {
    pa_stream* stream = pa_stream_new(q->context, "pcmrelay", &q->format, &q->map);
    if (!stream)
        return context_error(q);
    if (q->stream)
        pa_stream_unref(q->stream);
    q->stream = stream;
    pa_stream_set_state_callback(
        stream,
        [](pa_stream* s, void* d) {
            auto* queue = static_cast<OutputQueue*>(d);
            if (!PA_STREAM_IS_GOOD(pa_stream_get_state(s)))
                stop_lending(queue, context_error(queue));
            signal_loop(queue);
        },
        q);
    pa_stream_set_write_callback(
        stream, [](pa_stream*, size_t, void* d) { lend_if_room(static_cast<OutputQueue*>(d)); }, q);
    return 0;
}

} // namespace

int queue_new(OutputQueue** out, int rate, unsigned channels, unsigned bits) {
    auto* q = new OutputQueue;
    q->format = {sample_format(bits), uint32_t(rate), uint8_t(channels)};
    q->block_bytes = 1024 * pa_frame_size(&q->format);
    pa_channel_map_init_extend(&q->map, channels, PA_CHANNEL_MAP_DEFAULT);
    q->loop = pa_threaded_mainloop_new();
    q->context = pa_context_new(pa_threaded_mainloop_get_api(q->loop), "pcmrelay");
    pa_context_set_state_callback(
        q->context, [](pa_context*, void* d) { signal_loop(static_cast<OutputQueue*>(d)); }, q);
    q->returned_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(q->loop);
    if (q->returned_fd >= 0)
        q->returned_event = api->io_new(api, q->returned_fd, PA_IO_EVENT_INPUT, on_returned, q);
    if (!q->returned_event || pa_threaded_mainloop_start(q->loop) < 0) {
        queue_close(q);
        return PA_ERR_INTERNAL;
    }
    int error = 0;
    {
        LoopLock lock(q);
        if (pa_context_connect(q->context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            error = context_error(q);
        else
            for (;;) {
                pa_context_state_t state = pa_context_get_state(q->context);
                if (state == PA_CONTEXT_READY)
                    break;
                if (!PA_CONTEXT_IS_GOOD(state)) {
                    error = context_error(q);
                    break;
                }
                pa_threaded_mainloop_wait(q->loop);
            }
        if (!error)
            error = make_stream(q);
    }
    if (error) {
        queue_close(q);
        return error;
    }
    *out = q;
    return 0;
}

int queue_set_surround_layout(OutputQueue* q) {
    static const pa_channel_position_t positions[] = {PA_CHANNEL_POSITION_FRONT_LEFT,
                                                      PA_CHANNEL_POSITION_FRONT_RIGHT,
                                                      PA_CHANNEL_POSITION_FRONT_CENTER,
                                                      PA_CHANNEL_POSITION_LFE,
                                                      PA_CHANNEL_POSITION_REAR_LEFT,
                                                      PA_CHANNEL_POSITION_REAR_RIGHT,
                                                      PA_CHANNEL_POSITION_FRONT_LEFT_OF_CENTER,
                                                      PA_CHANNEL_POSITION_FRONT_RIGHT_OF_CENTER};
    q->map.channels = q->format.channels;
    for (unsigned i = 0; i < q->format.channels; ++i)
        q->map.map[i] = positions[i];
    if (!pa_channel_map_valid(&q->map) || !pa_channel_map_compatible(&q->map, &q->format))
        return PA_ERR_INVALID;
    LoopLock lock(q);
    return make_stream(q);
}

int queue_connect(OutputQueue* q, const char* device) {
    auto block = uint32_t(q->block_bytes);
    pa_buffer_attr attr{uint32_t(-1), 3 * block, uint32_t(-1), 2 * block, uint32_t(-1)};
    auto flags =
        pa_stream_flags_t(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
    LoopLock lock(q);
    if (pa_stream_connect_playback(q->stream, device, &attr, flags, nullptr, nullptr) < 0)
        return context_error(q);
    for (;;) {
        pa_stream_state_t state = pa_stream_get_state(q->stream);
        if (state == PA_STREAM_READY)
            return 0;
        if (!PA_STREAM_IS_GOOD(state))
            return context_error(q);
        pa_threaded_mainloop_wait(q->loop);
    }
}

int queue_begin_block(OutputQueue* q, void** data, size_t* bytes) {
    if (q->started) {
        if (!q->filling) {
            q->lent_ready.acquire();
            if (int error = q->lend_error)
                return error;
            q->filling = static_cast<char*>(q->lent);
        }
        *data = q->filling + q->filled;
        *bytes = std::min(*bytes, q->lent_bytes - q->filled);
        return 0;
    }
    LoopLock lock(q);
    if (pa_stream_get_state(q->stream) != PA_STREAM_READY ||
        pa_stream_begin_write(q->stream, data, bytes) < 0)
        return context_error(q);
    q->lent = *data;
    return 0;
}

int queue_commit_block(OutputQueue* q, size_t bytes, bool more_ready) {
    if (q->started) {
        q->filled += bytes;
        if (q->filled == q->lent_bytes || bytes < q->block_bytes || !more_ready)
            hand_back(q);
        return 0;
    }
    LoopLock lock(q);
    void* data = std::exchange(q->lent, nullptr);
    if (pa_stream_write(q->stream, data, bytes, nullptr, 0, PA_SEEK_RELATIVE) < 0)
        return context_error(q);
    return 0;
}

void queue_cancel_block(OutputQueue* q) {
    if (q->started) {
        hand_back(q); // the whole blocks before it are kept
        return;
    }
    LoopLock lock(q);
    if (std::exchange(q->lent, nullptr))
        pa_stream_cancel_write(q->stream);
}

int queue_start(OutputQueue* q) {
    LoopLock lock(q);
    q->started = true;
    if (!cork(q, 0))
        return context_error(q);
    lend_if_room(q);
    return 0;
}

void queue_pause(OutputQueue* q) {
    LoopLock lock(q);
    cork(q, 1);
}

void queue_resume(OutputQueue* q) {
    LoopLock lock(q);
    cork(q, 0);
}

void queue_begin_drain(OutputQueue* q) {
    LoopLock lock(q);
    // The fill thread has ended; its last blocks may not have reached the loop thread yet.
    write_returned(q);
    stop_lending(q, PA_ERR_NODATA);
    // A stream shorter than the prebuffer would otherwise never start.
    if (pa_operation* op = pa_stream_trigger(q->stream, nullptr, nullptr))
        pa_operation_unref(op);
    pa_operation* op = pa_stream_drain(
        q->stream, [](pa_stream*, int, void* d) { static_cast<OutputQueue*>(d)->drained = true; },
        q);
    if (op)
        pa_operation_unref(op);
    else
        q->drained = true; // nothing can be played out: don't wait for it
}

bool queue_drained(OutputQueue* q) {
    return q->drained;
}

void queue_stop_now(OutputQueue* q) {
    LoopLock lock(q);
    if (pa_stream_get_state(q->stream) == PA_STREAM_READY)
        if (pa_operation* op = pa_stream_flush(q->stream, nullptr, nullptr))
            pa_operation_unref(op);
    pa_stream_disconnect(q->stream);
    pa_context_disconnect(q->context);
    stop_lending(q, PA_ERR_KILLED);
    signal_loop(q);
}

void queue_close(OutputQueue* q) {
    if (q->loop)
        pa_threaded_mainloop_stop(q->loop);
    if (q->returned_event) {
        pa_mainloop_api* api = pa_threaded_mainloop_get_api(q->loop);
        api->io_free(q->returned_event);
    }
    if (q->returned_fd >= 0)
        close(q->returned_fd);
    if (q->stream)
        pa_stream_unref(q->stream);
    if (q->context) {
        pa_context_disconnect(q->context);
        pa_context_unref(q->context);
    }
    if (q->loop)
        pa_threaded_mainloop_free(q->loop);
    delete q;
}
