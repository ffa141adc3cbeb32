// The sidebar's sections: which part of the content area shows, and what the status line says.
#include "browser/playback_rules.h"
#include "core/json_values.h"
#include "shell/core_app.h"
#include "shell/sections.h"

namespace halvorine {

void CoreApp::changeSection(CoreButton& sender) {
    const int tag = sender.tag();
    // A tag indexes kSectionTitles; out-of-range tags are ignored.
    if (tag < 0 || tag >= int(kSectionTitles.size()))
        return;
    title->set_text(kSectionTitles[size_t(tag)]);
    for (CoreButton* button : sectionButtons_)
        button->setOn(button->tag() == tag);
    // Tag 0 shows the search and grid, tag 5 the settings panel, whose summary is computed each
    // time it is shown.
    search->set_visible(tag == 0);
    scroll->set_visible(tag == 0);
    settingsPanel->set_visible(tag == 5);
    if (tag == 5)
        settingsInfo->set_text(settingsSummary(baseURL, zones, allAlbums.size()));
    // Returning to tag 0 reruns the filter, which also restores the album count message.
    if (tag == 0)
        filterAlbums();
    else if (tag == 1)
        setMessage(selectedAlbum ? "Selected: " + Str(*selectedAlbum, "title")
                                 : std::string("Choose an album from Your Music."));
    else
        setMessage(
            std::string("This section will be connected to the Core service in a later build."));
}

} // namespace halvorine
