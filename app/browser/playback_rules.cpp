/*
 * Stateless JSON helpers for playback: the play queue from an album's first edition, the play
 * request body, the zones worth offering, a zone record made from the local agent's report, and
 * the settings text. Callers pass the Core's replies in and get values back.
 */
#include "browser/playback_rules.h"

#include "core/json_values.h"

namespace json = boost::json;

namespace halvorine {
namespace {
const size_t kMaximumQueue = 1000;
}

PlayQueue buildPlayQueue(const json::object& album) {
    PlayQueue queue;
    const auto* editions = album.if_contains("editions");
    if (!editions || !editions->is_array() || editions->as_array().empty())
        return queue;
    // Set as soon as the edition array is non-empty, even if its tracks are missing, so callers
    // can tell no editions from no playable tracks.
    queue.hasEditions = true;
    const auto* first = editions->as_array().front().if_object();
    const auto* tracks = first ? first->if_contains("tracks") : nullptr;
    if (!tracks || !tracks->is_array())
        return queue;
    for (const auto& value : tracks->as_array()) {
        const auto* track = value.if_object();
        if (!track)
            continue;
        const std::string itemId = Str(*track, "item_id");
        // Tracks with no item id, marked offline, or beyond the first 1000 kept are skipped.
        if (itemId.empty() || queue.items.size() >= kMaximumQueue ||
            Str(*track, "availability") == "offline")
            continue;
        json::object item{{"item_id", itemId}};
        if (const std::string variant = Str(*track, "variant_id"); !variant.empty())
            item["variant_id"] = variant;
        queue.items.push_back(std::move(item));
    }
    return queue;
}

json::object playBody(const json::array& items, const json::object& zone) {
    const std::string device = Str(zone, "device");
    // A zone without a device gets "default"; volume and start position are fixed.
    return {{"items", items},
            {"device", device.empty() ? "default" : device},
            {"volume", 0.35},
            {"position_seconds", 0}};
}

json::array playableZones(const json::array& zones) {
    json::array playable;
    for (const auto& value : zones)
        if (const auto* zone = value.if_object();
            zone && truthValue(*zone, "playable") && !Str(*zone, "endpoint_id").empty())
            playable.push_back(value);
    return playable;
}

std::optional<json::object> localZoneRecord(const json::value& report) {
    const auto* object = report.if_object();
    if (!object)
        return std::nullopt;
    const std::string endpoint = Str(*object, "endpoint_id");
    // rfind from position 0 is a prefix test: only endpoints starting "coreaudio:" qualify.
    if (endpoint.rfind("coreaudio:", 0) != 0)
        return std::nullopt;
    const std::string name = Str(*object, "name");
    return json::object{{"id", endpoint},
                        {"endpoint_id", endpoint},
                        {"name", name.empty() ? "Mac CoreAudio" : name},
                        {"device", "default"},
                        {"playable", true},
                        {"kind", "coreaudio"}};
}

std::string settingsSummary(const std::string& baseURL, const json::array& zones,
                            size_t albumCount) {
    std::string output = "No active output discovered";
    if (!zones.empty())
        output = zones.front().is_object() ? Str(zones.front().as_object(), "name") : "";
    return "Core API: " + baseURL + "\nAudio output: " + output +
           "\nIndexed albums: " + std::to_string(albumCount) +
           "\nData: ~/Library/Application Support/Halvorine Core";
}

} // namespace halvorine
