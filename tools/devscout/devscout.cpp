// devscout: the audio outputs (the sound server's sinks) and the default output, as one JSON
// document and a line feed on standard output. Nothing on standard error. Exit status: 0 written,
// 2 the device list could not be read, 3 the document could not be serialised.
#include "sound_server.h"
#include "supported_rates.h"

#include <boost/json.hpp>
#include <climits>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <pulse/sample.h>
#include <unistd.h>

namespace {

const int kServerTimeoutMs = 5000;

enum class DeviceProperty { Name, UID };

// The server plays any rate up to its maximum on every sink (it resamples), and no API tells a
// sink's hardware rates.
const std::vector<RateRange> kStreamRates{{1.0, double(PA_RATE_MAX)}};

} // namespace

// One string property of a device; empty when it cannot be read.
static std::string DeviceText(const SinkRecord& device, DeviceProperty property) {
    const auto& text = property == DeviceProperty::Name ? device.description : device.name;
    return text.value_or("");
}

int main() {
    // Nothing may reach standard error, whatever the client library has to say.
    if (int null = open("/dev/null", O_WRONLY); null >= 0) {
        dup2(null, STDERR_FILENO);
        close(null);
    }

    auto server = readSoundServer(kServerTimeoutMs);
    if (!server)
        return 2;

    boost::json::array outputs;
    for (const auto& device : server->sinks) {
        if (device.channels < 1)
            continue;
        boost::json::array rates;
        for (long rate : supportedRates(kStreamRates))
            rates.push_back(rate);
        outputs.push_back(boost::json::object{
            {"uid", DeviceText(device, DeviceProperty::UID)},
            {"name", DeviceText(device, DeviceProperty::Name)},
            {"channels", device.channels},
            {"current_sample_rate", std::llround(device.rate)},
            {"supported_sample_rates", std::move(rates)},
        });
    }
    boost::json::object document{
        {"schema", 1},
        {"platform", "coreaudio"},
        {"default_output_uid", server->defaultSink.value_or("")},
        {"outputs", std::move(outputs)},
    };

    // The serialiser does not check UTF-8; a document that does not parse back is not JSON.
    std::string text = boost::json::serialize(document);
    boost::system::error_code invalid;
    boost::json::parse(text, invalid);
    if (text.empty() || invalid)
        return 3;
    text += '\n';
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout))
        return 3;
    return 0;
}
