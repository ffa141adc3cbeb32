/*
 * Asks the sound server, through its client library and a private main loop, for its default sink
 * and its full sink list, and returns both only if both replies arrive before the deadline. A
 * Query shared by every callback counts the replies still awaited and stops the loop when the
 * count reaches zero or when anything fails. The context's state callback sends both requests once
 * connected. The deadline timer and a failed or terminated context end the wait as a failure.
 */
#include "sound_server.h"

#include <pulse/pulseaudio.h>
#include <pulse/rtclock.h>

namespace {

struct Query {
    pa_mainloop* loop = nullptr;
    SoundServerReport report;
    int pending = 0; // replies still awaited
    bool failed = false;

    void finishOne() {
        if (--pending == 0)
            pa_mainloop_quit(loop, 0);
    }
    void fail() {
        failed = true;
        pa_mainloop_quit(loop, 1);
    }
};

void onServerInfo(pa_context*, const pa_server_info* info, void* data) {
    auto* query = static_cast<Query*>(data);
    // A missing reply or default leaves defaultSink empty without failing the query.
    if (info && info->default_sink_name)
        query->report.defaultSink = info->default_sink_name;
    query->finishOne();
}

void onSinkInfo(pa_context*, const pa_sink_info* info, int eol, void* data) {
    auto* query = static_cast<Query*>(data);
    // The list callback runs once per sink with eol 0, then once more with eol positive at the end
    // of the list, or negative on error.
    if (eol < 0) {
        query->fail();
        return;
    }
    if (eol > 0) {
        query->finishOne();
        return;
    }
    SinkRecord sink;
    if (info->name)
        sink.name = info->name;
    if (info->description)
        sink.description = info->description;
    sink.channels = info->sample_spec.channels;
    sink.rate = double(info->sample_spec.rate);
    query->report.sinks.push_back(std::move(sink));
}

void onContextState(pa_context* context, void* data) {
    auto* query = static_cast<Query*>(data);
    switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY: {
        // Set before either request goes out, so a reply that arrives early cannot find the count
        // still at zero.
        query->pending = 2;
        pa_operation* server = pa_context_get_server_info(context, onServerInfo, query);
        pa_operation* sinks = pa_context_get_sink_info_list(context, onSinkInfo, query);
        if (!server || !sinks)
            query->fail();
        if (server)
            pa_operation_unref(server);
        if (sinks)
            pa_operation_unref(sinks);
        break;
    }
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        query->fail();
        break;
    default:
        break;
    }
}

} // namespace

std::optional<SoundServerReport> readSoundServer(int timeoutMs) {
    Query query;
    query.loop = pa_mainloop_new();
    pa_mainloop_api* api = pa_mainloop_get_api(query.loop);
    pa_context* context = pa_context_new(api, "devscout");
    pa_context_set_state_callback(context, onContextState, &query);

    pa_time_event* deadline = pa_context_rttime_new(
        context, pa_rtclock_now() + pa_usec_t(timeoutMs) * PA_USEC_PER_MSEC,
        [](pa_mainloop_api*, pa_time_event*, const timeval*, void* data) {
            static_cast<Query*>(data)->fail();
        },
        &query);

    if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        query.failed = true;
    else
        pa_mainloop_run(query.loop, nullptr);

    // The deadline is freed before the context and loop, so it cannot fire once the wait has
    // ended.
    api->time_free(deadline);
    pa_context_set_state_callback(context, nullptr, nullptr); // disconnecting is no failure
    pa_context_disconnect(context);
    pa_context_unref(context);
    pa_mainloop_free(query.loop);
    if (query.failed)
        return std::nullopt;
    return std::move(query.report);
}
