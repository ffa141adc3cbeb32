// Play and Pause: thin requests to the Core; the outcome goes to the status line.
#include "browser/playback_rules.h"
#include "core/json_values.h"
#include "core/path_encoding.h"
#include "shell/core_app.h"

namespace json = boost::json;

namespace halvorine {

void CoreApp::playSelected() {
    auto zone = chosenZone();
    if (!selectedAlbum || !zone) {
        setMessage(std::string("Select a music album and a playable output."));
        return;
    }
    PlayQueue queue = buildPlayQueue(*selectedAlbum);
    // An album without editions returns with no message.
    if (!queue.hasEditions)
        return;
    if (queue.items.empty()) {
        setMessage(std::string("No available tracks in this edition."));
        return;
    }
    const std::string path = "/api/v1/endpoints/" + encodePathComponent(Str(*zone, "endpoint_id")) +
                             "/catalogue/queue/play";
    // Disabled until the reply arrives, so a second play cannot start meanwhile; any outcome
    // re-enables it.
    playButton->set_sensitive(false);
    setMessage(std::string("Starting playback\u2026"));
    request(path, std::string("POST"), json::value(playBody(queue.items, *zone)), true,
            [this, album = *selectedAlbum, zone = *zone](JsonReply answer) {
                playButton->set_sensitive(true);
                if (answer.status >= 200 && answer.status <= 299) {
                    setMessage("Playing " + Str(album, "title") + " on " + Str(zone, "name"));
                    return;
                }
                auto* reply = answer.reply ? answer.reply->if_object() : nullptr;
                // A refusal shows the status and the reply's "detail", or nothing after the colon
                // without one.
                setMessage("Playback refused (" + std::to_string(answer.status) +
                           "): " + (reply ? Str(*reply, "detail") : ""));
            });
}

void CoreApp::pauseSelected() {
    auto zone = chosenZone();
    if (!zone)
        return;
    // Pause needs no selected album, only the chosen output's endpoint.
    request("/api/v1/playback/" + encodePathComponent(Str(*zone, "endpoint_id")) + "/control/pause",
            std::string("POST"), std::nullopt, true, [this](JsonReply answer) {
                setMessage(std::string(answer.status >= 200 && answer.status <= 299
                                           ? "Playback paused."
                                           : "Pause is unavailable on this output."));
            });
}

} // namespace halvorine
