// pcmrelay against the private PulseAudio: its command line, bit-exact playback, signals.
#include "pcm_capture.h"

#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using testing_support::ChildProcess;
using testing_support::runChild;
using testing_support::TempFile;

namespace {

// The exact stderr text expected for a malformed command line.
const std::string kUsage =
    "usage: pcmrelay --rate 48000 --channels 2 --bits 16|24|32 [--device-uid UID]\n";

// PCMRELAY_PATH is a compile-time path to the built binary and becomes the first argument.
std::vector<std::string> relay(std::vector<std::string> args) {
    args.insert(args.begin(), PCMRELAY_PATH);
    return args;
}

// Builds a full command line that sends this format to the named sink through --device-uid.
std::vector<std::string> relayFor(const PcmFormat& format, const std::string& sink) {
    return relay({"--rate", std::to_string(format.rate), "--channels",
                  std::to_string(format.channels), "--bits", std::to_string(format.bits),
                  "--device-uid", sink});
}

} // namespace

// Each case gives arguments, exit status and exact stderr, and stdout must be empty in every case.
// Rates 8000 and 384000 pass while 7999 and 384001 fail silently, and with --rate given twice the
// expected outcome follows the later value.
TEST(Pcmrelay, CommandLinesAreValidatedInOrder) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        {{}, 0, ""},
        {{"--rate"}, 2, kUsage},
        {{"--device-uid"}, 2, kUsage},
        {{"44100"}, 2, kUsage},
        {{"--help"}, 2, kUsage},
        {{"--rate", "8000"}, 0, ""},
        {{"--rate", "384000"}, 0, ""},
        {{"--rate", "7999"}, 2, ""},
        {{"--rate", "384001"}, 2, ""},
        {{"--rate", "abc"}, 2, ""},
        {{"--rate", "--channels"}, 2, ""},
        {{"--rate", "--channels", "2"}, 2, kUsage},
        {{"--rate", "44100", "--rate", "7999"}, 2, ""},
        {{"--rate", "7999", "--rate", "44100junk"}, 0, ""},
        {{"--channels", "0"}, 2, ""},
        {{"--channels", "9"}, 2, ""},
        {{"--channels", "3"}, 2, "Unsupported native PCM channel layout: 3\n"},
        {{"--channels", "7", "--bits", "24"}, 2, "Unsupported native PCM channel layout: 7\n"},
        {{"--channels", "3", "--bits", "8"}, 2, ""},
        {{"--bits", "8"}, 2, ""},
        {{"--bits", "20"}, 2, ""},
        {{"--device-uid", ""}, 0, ""},
        {{"--device-uid", "no_such_sink"}, 4, "Audio device selection failed: 5\n"},
        {{"--channels", "6", "--device-uid", "halvorine_51", "--rate", "96000"}, 0, ""},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const auto& a : c.args)
            shown += "[" + a + "] ";
        // Brackets make empty arguments visible in the trace: --device-uid with "" shows as
        // "[--device-uid] [] ".
        SCOPED_TRACE(shown);
        auto result = runChild(relay(c.args));
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.out, "");
    }
}

TEST(Pcmrelay, NoSoundServerIsStatus3) {
    // PULSE_SERVER naming a socket that does not exist makes the connection to the sound server
    // fail, which must end with status 3.
    auto result = runChild(relay({}), "/dev/null", {{"PULSE_SERVER", "unix:/nonexistent/socket"}});
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.err, "AudioQueueNewOutput: 6\n");
}

TEST(Pcmrelay, PlaysEveryFrameBitExactInTheCallersChannelOrder) {
    // 8 kHz holds ~384 ms in its three buffers: the tail that a fixed wait used to cut off.
    const PcmFormat formats[] = {{16, 1, 8000},  {16, 2, 44100}, {24, 2, 48000}, {32, 2, 48000},
                                 {24, 6, 96000}, {32, 6, 48000}, {16, 8, 48000}, {32, 8, 192000}};
    int index = 0;
    // Each format gets its own null sink, pcmtest_0 to pcmtest_7; index is already incremented
    // when the seed is taken, so the seeds run 1 to 8.
    for (const auto& format : formats) {
        std::string name = "pcmtest_" + std::to_string(index++);
        SCOPED_TRACE(name + ": " + format.sampleFormat() + " " + std::to_string(format.channels) +
                     " ch " + std::to_string(format.rate) + " Hz");
        TestSink sink(name, format);
        // Not a whole number of buffers, so the last block is short.
        TempFile input(pcmNoise(format, format.rate * 3 / 10 + 517, unsigned(index)));
        Recording recording(name, format);
        auto result = runChild(relayFor(format, name), input.path());
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        // Trimming removes the silence recorded before and after playback; since no noise frame is
        // all zero, none of the played data is cut.
        std::string heard = trimSilence(recording.stop(), format.frameBytes());
        EXPECT_EQ(heard.size(), input.read().size());
        EXPECT_TRUE(heard == input.read()) << "the frames heard differ from the input";
    }
}

TEST(Pcmrelay, PauseLeavesAGapAndLosesNothing) {
    const PcmFormat format{16, 2, 44100};
    // 44100*3/2 = 66150 frames, 1.5 s of audio, so playback is still running when SIGUSR1 arrives
    // at 400 ms.
    TempFile input(pcmNoise(format, format.rate * 3 / 2));
    Recording recording("halvorine_s16", format);
    ChildProcess player(relayFor(format, "halvorine_s16"), input.path());
    g_usleep(400 * 1000);
    player.signal(SIGUSR1);
    g_usleep(600 * 1000);
    player.signal(SIGUSR2);
    auto result = player.wait();
    EXPECT_EQ(result.status, 0) << result.err;
    std::string heard = trimSilence(recording.stop(), format.frameBytes());
    // Every all-zero frame left after trimming belongs to the pause, so their count over the rate
    // gives its length, expected 0.6 s within 0.12 s.
    double gap = double(silentFrames(heard, format.frameBytes())) / format.rate;
    EXPECT_NEAR(gap, 0.6, 0.12);
    std::string frames;
    // Dropping the silent frames must leave exactly the input, so nothing was lost or altered
    // around the pause.
    for (size_t at = 0; at < heard.size(); at += format.frameBytes())
        if (silentFrames(heard.substr(at, format.frameBytes()), format.frameBytes()) == 0)
            frames += heard.substr(at, format.frameBytes());
    EXPECT_TRUE(frames == input.read()) << "frames were lost or changed across the pause";
}

TEST(Pcmrelay, StopsPromptlyAndWaitsOutAnEmptyInput) {
    const PcmFormat format{16, 2, 48000};
    TempFile input(pcmNoise(format, format.rate * 5));
    ChildProcess player(relay({}), input.path());
    g_usleep(300 * 1000);
    player.signal(SIGUSR1);
    g_usleep(200 * 1000);
    // Timing starts just before SIGTERM, and the paused player must exit with status 0 within 50
    // ms.
    gint64 stopAt = g_get_monotonic_time();
    player.signal(SIGTERM);
    auto stopped = player.wait();
    EXPECT_EQ(stopped.status, 0);
    EXPECT_LT(g_get_monotonic_time() - stopAt, 50 * 1000) << "SIGTERM while paused";

    // No input path is given here; the run must exit 0 after at least 0.22 s but under one second.
    auto empty = runChild(relay({}));
    EXPECT_EQ(empty.status, 0);
    EXPECT_GE(empty.seconds, 0.22);
    EXPECT_LT(empty.seconds, 1.0);
}

TEST(Pcmrelay, AnUnalignedBlockEndsPlaybackAfterTheWholeBlocks) {
    const PcmFormat format{16, 2, 44100};
    const int blocks = 20;
    std::string whole = pcmNoise(format, 1024 * blocks);
    // 20 blocks of 1024 four-byte frames are 81920 bytes; the three extra bytes are not a whole
    // frame, which stderr must report.
    TempFile input(whole + "\x01\x02\x03");
    Recording recording("halvorine_s16", format);
    auto result = runChild(relayFor(format, "halvorine_s16"), input.path());
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "Unaligned PCM frame: 3 bytes, frame=4\n");
    std::string heard = trimSilence(recording.stop(), format.frameBytes());
    // Heard from the start, in order; at most the three queued buffers are cut by the stop.
    EXPECT_EQ(whole.compare(0, heard.size(), heard), 0);
    // At least 17 of the 20 blocks, 1024*17*4 = 69632 bytes, must have been heard.
    EXPECT_GE(heard.size(), size_t(1024 * (blocks - 3) * format.frameBytes()));
}

TEST(Pcmrelay, WhatAStallingProducerHasSentIsHeardBeforeTheStallEnds) {
    const PcmFormat format{16, 2, 44100};
    // 1024 frames of 4 bytes make block 4096 bytes, and sentFirst 36864 bytes, nine of the twelve
    // blocks.
    const size_t block = 1024 * size_t(format.frameBytes());
    const size_t sentFirst = 9 * block;
    std::string input = pcmNoise(format, 1024 * 12);
    // The TempFile only supplies a unique path, to which ".fifo" is appended.
    TempFile dir;
    std::string fifo = dir.path() + ".fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Held open for writing here, so the player's open of it does not wait for a writer.
    int producer = open(fifo.c_str(), O_RDWR);
    ASSERT_GE(producer, 0);
    Recording recording("halvorine_s16", format);
    ChildProcess player(relayFor(format, "halvorine_s16"), fifo);
    // Nine blocks go in at once, then the producer stalls 700 ms before sending the last three;
    // closing its end gives the player end of input.
    ASSERT_EQ(write(producer, input.data(), sentFirst), ssize_t(sentFirst));
    g_usleep(700 * 1000);
    ASSERT_EQ(write(producer, input.data() + sentFirst, input.size() - sentFirst),
              ssize_t(input.size() - sentFirst));
    close(producer);
    auto result = player.wait();
    unlink(fifo.c_str());
    EXPECT_EQ(result.status, 0) << result.err;
    std::string heard = trimSilence(recording.stop(), format.frameBytes());
    // Everything sent before the stall plays before the silence the stall leaves.
    size_t firstSilent = 0;
    // Scans from the start to the first all-zero frame, which must fall exactly at the end of the
    // nine blocks sent before the stall.
    while (firstSilent < heard.size() &&
           silentFrames(heard.substr(firstSilent, format.frameBytes()), format.frameBytes()) == 0)
        firstSilent += format.frameBytes();
    EXPECT_EQ(firstSilent, sentFirst);
    // More than 44100/4 = 11025 silent frames, a quarter second, must separate the two parts.
    EXPECT_GT(silentFrames(heard, format.frameBytes()), format.rate / 4);
    std::string frames;
    for (size_t at = 0; at < heard.size(); at += format.frameBytes())
        if (silentFrames(heard.substr(at, format.frameBytes()), format.frameBytes()) == 0)
            frames += heard.substr(at, format.frameBytes());
    EXPECT_TRUE(frames == input) << "frames were lost or changed across the stall";
}
