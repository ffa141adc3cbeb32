// What devscout reads from the sound server: its sinks, in the server's order, and the default.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct SinkRecord {
    std::optional<std::string> name;        // the sink's name: pcmrelay's --device-uid
    std::optional<std::string> description; // what a person reads
    unsigned channels = 0;
    double rate = 0;
};

struct SoundServerReport {
    std::vector<SinkRecord> sinks;
    std::optional<std::string> defaultSink;
};

// Connects without autospawning a server and gives up after timeoutMs; nullopt when the server
// cannot be reached or its sinks cannot be listed.
std::optional<SoundServerReport> readSoundServer(int timeoutMs);
