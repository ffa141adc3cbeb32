#pragma once

#include "support/child_process.h"

#include <memory>
#include <string>

// PCM test data and a null sink made for one format, recorded through its monitor with parec.
struct PcmFormat {
    int bits;
    int channels;
    int rate;
    int frameBytes() const { return channels * bits / 8; }
    std::string sampleFormat() const { return "s" + std::to_string(bits) + "le"; }
    std::string channelMap() const;
};

// Full-scale pseudo-random frames, none of them all zero (so silence is never mistaken for data).
std::string pcmNoise(const PcmFormat& format, int frames, unsigned seed = 1);

// The bytes with leading and trailing all-zero frames removed.
std::string trimSilence(const std::string& pcm, int frameBytes);
// How many all-zero frames the bytes hold.
int silentFrames(const std::string& pcm, int frameBytes);

class TestSink {
public:
    TestSink(const std::string& name, const PcmFormat& format);
    ~TestSink();
    const std::string& name() const { return name_; }

private:
    std::string name_;
    std::string module_;
};

class Recording {
public:
    Recording(const std::string& sink, const PcmFormat& format);
    // Stops parec and returns what it heard.
    std::string stop();

private:
    testing_support::TempFile empty_;
    std::unique_ptr<testing_support::ChildProcess> parec_;
};
