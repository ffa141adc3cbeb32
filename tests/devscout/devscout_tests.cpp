// devscout against the private PulseAudio, and its rate matching on its own.
#include "support/child_process.h"
#include "supported_rates.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>
#include <set>

namespace json = boost::json;
using testing_support::runChild;

namespace {

const std::vector<long> kAll(std::begin(kCandidateRates), std::end(kCandidateRates));

json::object runDevscout() {
    auto result = runChild({DEVSCOUT_PATH, "--ignored", "arguments"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_FALSE(result.out.empty());
    EXPECT_EQ(result.out.back(), '\n');
    EXPECT_EQ(result.out.find('\n'), result.out.size() - 1) << "exactly one line feed, at the end";
    boost::system::error_code ec;
    auto doc = json::parse(result.out, ec);
    EXPECT_FALSE(ec) << result.out;
    return doc.is_object() ? doc.as_object() : json::object();
}

std::set<std::string> keys(const json::object& object) {
    std::set<std::string> names;
    for (const auto& [key, value] : object)
        names.insert(std::string(key));
    return names;
}

const json::object* outputNamed(const json::object& doc, const std::string& uid) {
    for (const auto& output : doc.at("outputs").as_array())
        if (output.at("uid").as_string() == uid)
            return &output.as_object();
    return nullptr;
}

} // namespace

TEST(DevscoutRates, CandidatesMatchRangesWithinOneHertz) {
    struct Case {
        std::vector<RateRange> ranges;
        std::vector<long> expected;
    } cases[] = {
        {{{44100, 48000}}, {44100, 48000}},
        {{{44099.5, 44099.5}}, {44100}},
        {{{8000, 192000}, {44100, 44100}}, {44100, 48000, 88200, 96000, 176400, 192000}},
        {{{48001, 48001}}, {48000}},
        {{{48001.5, 88198.5}}, {}},
        {{{1, 384000}}, kAll},
        {{}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(supportedRates(c.ranges), c.expected);
}

TEST(Devscout, ReportsEverySinkAndTheDefault) {
    auto doc = runDevscout();
    EXPECT_EQ(keys(doc),
              (std::set<std::string>{"schema", "platform", "default_output_uid", "outputs"}));
    EXPECT_EQ(doc.at("schema").as_int64(), 1);
    EXPECT_EQ(doc.at("platform").as_string(), "coreaudio");
    EXPECT_EQ(doc.at("default_output_uid").as_string(), "halvorine_stereo");

    struct Expected {
        const char* uid;
        const char* name;
        int channels;
        int rate;
    } sinks[] = {{"halvorine_stereo", "Halvorine-Stereo-48k", 2, 48000},
                 {"halvorine_51", "Halvorine-5.1-96k", 6, 96000},
                 {"halvorine_71", "Halvorine-7.1-192k", 8, 192000},
                 {"halvorine_s16", "Halvorine-S16-44k", 2, 44100}};
    for (const auto& sink : sinks) {
        SCOPED_TRACE(sink.uid);
        const auto* output = outputNamed(doc, sink.uid);
        ASSERT_NE(output, nullptr);
        EXPECT_EQ(keys(*output),
                  (std::set<std::string>{"uid", "name", "channels", "current_sample_rate",
                                         "supported_sample_rates"}));
        EXPECT_EQ(output->at("name").as_string(), sink.name);
        EXPECT_EQ(output->at("channels").as_int64(), sink.channels);
        EXPECT_EQ(output->at("current_sample_rate").as_int64(), sink.rate);
        std::vector<long> rates;
        for (const auto& rate : output->at("supported_sample_rates").as_array())
            rates.push_back(long(rate.as_int64()));
        EXPECT_EQ(rates, kAll);
    }
}

TEST(Devscout, ADescriptionWithQuotesBackslashesAndNonAsciiRoundTrips) {
    auto load = runChild({"pactl", "load-module", "module-null-sink", "sink_name=devscout_odd",
                          R"(sink_properties='device.description="Back\\\\slash \"Q\" Büro ♫"')"});
    ASSERT_EQ(load.status, 0) << load.err;
    auto doc = runDevscout();
    runChild({"pactl", "unload-module", load.out.substr(0, load.out.find('\n'))});
    const auto* output = outputNamed(doc, "devscout_odd");
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(output->at("name").as_string(), R"(Back\\slash "Q" Büro ♫)");
}

TEST(Devscout, NoSoundServerIsStatus2WithNothingWritten) {
    auto result =
        runChild({DEVSCOUT_PATH}, "/dev/null", {{"PULSE_SERVER", "unix:/nonexistent/socket"}});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    EXPECT_LT(result.seconds, 1.0);
}
