// The outputs: the Core's playable zones and the local audio agent's output.
#include "browser/playback_rules.h"
#include "core/json_values.h"
#include "shell/core_app.h"
#include "shell/resources.h"

#include <gtk/gtk.h>

namespace json = boost::json;

namespace halvorine {

void CoreApp::loadZones() {
    // The local agent is asked both here and when the zones request fails, so its output can still
    // be offered.
    loadLocalCoreAudio();
    request("/api/v1/zones", std::nullopt, std::nullopt, true, [this](JsonReply answer) {
        auto* reply = answer.reply ? answer.reply->if_object() : nullptr;
        auto* list = reply ? reply->if_contains("zones") : nullptr;
        if (answer.status != 200 || !list || !list->is_array()) {
            loadLocalCoreAudio();
            return;
        }
        json::array playable = playableZones(list->as_array());
        // An empty playable list from the Core does not replace outputs already listed.
        if (playable.empty() && !zones.empty())
            return; // keep what is offered (for example the local output)
        zones = std::move(playable);
        std::vector<std::string> titles;
        for (const auto& zone : zones)
            titles.push_back(Str(zone.as_object(), "name"));
        if (titles.empty())
            titles.push_back("No playable output");
        rebuildZoneChoice(titles);
        // Play needs both a selected album and an output; Pause only an output.
        playButton->set_sensitive(selectedAlbum && !zones.empty());
        pauseButton->set_sensitive(!zones.empty());
    });
}

void CoreApp::loadLocalCoreAudio() {
    if (!authenticated)
        return;
    // The agent's port depends on isInstalledRuntime.
    const std::string url = std::string("http://127.0.0.1:") +
                            (isInstalledRuntime() ? "8091" : "18091") + "/v1/capabilities";
    agentHttp_.send(url, "GET", std::nullopt, "", [this](JsonReply answer) {
        auto local = answer.reply ? localZoneRecord(*answer.reply) : std::nullopt;
        if (!local)
            return;
        // A local output replaces the whole zone list with one entry.
        zones = json::array{*local};
        rebuildZoneChoice({Str(*local, "name")});
        playButton->set_sensitive(selectedAlbum.has_value());
        pauseButton->set_sensitive(true);
    });
}

void CoreApp::rebuildZoneChoice(const std::vector<std::string>& titles) {
    std::vector<Glib::ustring> entries(titles.begin(), titles.end());
    // One splice replaces every entry; selecting 0 then matches zones[0].
    zoneChoiceItems->splice(0, zoneChoiceItems->get_n_items(), entries);
    zoneChoice->set_selected(0);
}

std::optional<json::object> CoreApp::chosenZone() const {
    const guint index = zoneChoice ? zoneChoice->get_selected() : GTK_INVALID_LIST_POSITION;
    // Choice positions match zones because rebuildZoneChoice builds them in the same order; the
    // placeholder entry shown with no zones gives nullopt.
    if (index == GTK_INVALID_LIST_POSITION || index >= zones.size())
        return std::nullopt;
    return zones[index].as_object();
}

} // namespace halvorine
