// What Play sends and what the outputs are: built from the Core's records, no toolkit here.
#pragma once

#include <boost/json.hpp>
#include <optional>
#include <string>

namespace halvorine {

struct PlayQueue {
    bool hasEditions = false; // false: Play does nothing visible
    boost::json::array items; // the first edition's available tracks, at most 1000
};

PlayQueue buildPlayQueue(const boost::json::object& album);
// {"items", "device" (the zone's or "default"), "volume": 0.35, "position_seconds": 0}
boost::json::object playBody(const boost::json::array& items, const boost::json::object& zone);

// The zones of a Core reply that can be offered: objects, playable, with an endpoint.
boost::json::array playableZones(const boost::json::array& zones);
// The zone record made from the audio agent's report, when it names a "coreaudio:" endpoint.
std::optional<boost::json::object> localZoneRecord(const boost::json::value& report);

// The Settings panel's four lines.
std::string settingsSummary(const std::string& baseURL, const boost::json::array& zones,
                            size_t albumCount);

} // namespace halvorine
