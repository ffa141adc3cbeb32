/*
 * Builds PCM test data and checks captured PCM, driving the PulseAudio command-line tools:
 * TestSink loads a null sink in one format with pactl and unloads it when destroyed, and Recording
 * runs parec on that sink's monitor. A Recording has to exist before playback starts and be
 * stopped after it ends. stop returns raw bytes with silence around the played frames, which
 * trimSilence strips, since pcmNoise never yields an all-zero frame.
 */
#include "pcm_capture.h"

#include <csignal>
#include <glib.h>
#include <gtest/gtest.h>
#include <random>

using testing_support::runChild;

// Any channel count other than 1, 2 or 6 gets the eight-position map, so 8 is the only other count
// whose map length matches its channels.
std::string PcmFormat::channelMap() const {
    switch (channels) {
    case 1:
        return "mono";
    case 2:
        return "front-left,front-right";
    case 6:
        return "front-left,front-right,front-center,lfe,rear-left,rear-right";
    default:
        return "front-left,front-right,front-center,lfe,rear-left,rear-right,"
               "front-left-of-center,front-right-of-center";
    }
}

std::string pcmNoise(const PcmFormat& format, int frames, unsigned seed) {
    std::mt19937 random(seed);
    // For {16, 2, 44100}, frameBytes is 2*16/8 = 4, so 1000 frames give 4000 bytes; each byte
    // takes the low 8 bits of one draw, and a fixed seed repeats the same bytes.
    std::string pcm(size_t(frames) * format.frameBytes(), '\0');
    for (auto& byte : pcm)
        byte = char(random());
    // Setting the low bit of each frame's first byte makes every frame nonzero, which trimSilence
    // and silentFrames rely on to tell data from silence.
    for (size_t at = 0; at < pcm.size(); at += format.frameBytes())
        pcm[at] |= 1; // no frame is all zero
    return pcm;
}

namespace {

bool silent(const std::string& pcm, size_t at, int frameBytes) {
    for (int i = 0; i < frameBytes; ++i)
        if (pcm[at + i])
            return false;
    return true;
}

} // namespace

std::string trimSilence(const std::string& pcm, int frameBytes) {
    // Integer division drops a trailing partial frame: 10 bytes with frameBytes 4 give 2 frames,
    // and the last 2 bytes are never returned. If every frame is silent, first reaches last and
    // the result is empty.
    size_t frames = pcm.size() / frameBytes;
    size_t first = 0, last = frames;
    while (first < last && silent(pcm, first * frameBytes, frameBytes))
        ++first;
    while (last > first && silent(pcm, (last - 1) * frameBytes, frameBytes))
        --last;
    return pcm.substr(first * frameBytes, (last - first) * frameBytes);
}

int silentFrames(const std::string& pcm, int frameBytes) {
    int count = 0;
    // The bound stops before a trailing partial frame, so only whole frames are counted.
    for (size_t at = 0; at + frameBytes <= pcm.size(); at += frameBytes)
        count += silent(pcm, at, frameBytes);
    return count;
}

TestSink::TestSink(const std::string& name, const PcmFormat& format) : name_(name) {
    auto result = runChild(
        {"pactl", "load-module", "module-null-sink", "sink_name=" + name, "norewinds=1",
         "format=" + format.sampleFormat(), "rate=" + std::to_string(format.rate),
         "channels=" + std::to_string(format.channels), "channel_map=" + format.channelMap()});
    EXPECT_EQ(result.status, 0) << result.err;
    // pactl prints the new module's index, and only its first line is kept for the destructor's
    // unload; if nothing was printed module_ stays empty and no unload runs.
    module_ = result.out.substr(0, result.out.find('\n'));
}

TestSink::~TestSink() {
    if (!module_.empty())
        runChild({"pactl", "unload-module", module_});
}

Recording::Recording(const std::string& sink, const PcmFormat& format) {
    parec_ = std::make_unique<testing_support::ChildProcess>(std::vector<std::string>{
        "parec", "--raw", "-d", sink + ".monitor", "--format=" + format.sampleFormat(),
        "--rate=" + std::to_string(format.rate), "--channels=" + std::to_string(format.channels),
        "--channel-map=" + format.channelMap(), "--latency-msec=20"});
    // The wait gives parec time to connect before the test plays anything, so the first frames are
    // not missed.
    g_usleep(300 * 1000); // parec connected and recording
}

std::string Recording::stop() {
    // Waiting before SIGTERM lets the last played frames pass through the monitor; wait() then
    // returns everything parec wrote to stdout.
    g_usleep(300 * 1000); // what was played last reaches the monitor
    parec_->signal(SIGTERM);
    return parec_->wait().out;
}
