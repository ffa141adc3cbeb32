#include "output_queue.h"

#include <atomic>
#include <pulse/pulseaudio.h>
#include <utility>

struct OutputQueue {
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    pa_stream* stream = nullptr;
    pa_sample_spec format{};
    pa_channel_map map{};
    size_t block_bytes = 0;
    void* pending = nullptr; // the block begun and not yet written
    bool started = false;
    std::atomic<bool> drained{false};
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
        stream, [](pa_stream*, void* d) { signal_loop(static_cast<OutputQueue*>(d)); }, q);
    // Wake the fill thread only once a whole block fits: every wake-up costs CPU.
    pa_stream_set_write_callback(
        stream,
        [](pa_stream* s, size_t, void* d) {
            auto* queue = static_cast<OutputQueue*>(d);
            if (pa_stream_writable_size(s) >= queue->block_bytes)
                signal_loop(queue);
        },
        q);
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
    if (pa_threaded_mainloop_start(q->loop) < 0) {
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
    LoopLock lock(q);
    for (;;) {
        size_t room = pa_stream_get_state(q->stream) == PA_STREAM_READY
                          ? pa_stream_writable_size(q->stream)
                          : size_t(-1);
        if (room == size_t(-1))
            return context_error(q);
        if (!q->started || room >= *bytes)
            break;
        pa_threaded_mainloop_wait(q->loop);
    }
    if (pa_stream_begin_write(q->stream, data, bytes) < 0)
        return context_error(q);
    q->pending = *data;
    return 0;
}

int queue_commit_block(OutputQueue* q, size_t bytes) {
    LoopLock lock(q);
    void* data = std::exchange(q->pending, nullptr);
    if (pa_stream_write(q->stream, data, bytes, nullptr, 0, PA_SEEK_RELATIVE) < 0)
        return context_error(q);
    return 0;
}

void queue_cancel_block(OutputQueue* q) {
    LoopLock lock(q);
    if (std::exchange(q->pending, nullptr))
        pa_stream_cancel_write(q->stream);
}

int queue_start(OutputQueue* q) {
    LoopLock lock(q);
    q->started = true;
    return cork(q, 0) ? 0 : context_error(q);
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
    signal_loop(q);
}

void queue_close(OutputQueue* q) {
    if (q->loop)
        pa_threaded_mainloop_stop(q->loop);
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
