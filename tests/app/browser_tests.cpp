// The native music browser against the stand-in Core: catalogue, search, selection, outputs,
// playback and sections. The audio agent is asked on the development port 18091.
#include "connection_fixture.h"

#include "browser/playback_rules.h"
#include "core/json_values.h"

namespace json = boost::json;
using halvorine::Str;

namespace {

// The title key is added only for a non-empty title, so album("3", "", …) has no title at all.
// Each album has one edition holding one track with an id.
json::object album(const char* id, const char* title, const char* artist) {
    json::object a{{"id", id},
                   {"artist", artist},
                   {"has_artwork", false},
                   {"editions", json::array{json::object{
                                    {"tracks", json::array{json::object{{"item_id", "t1"}}}}}}}};
    if (*title)
        a["title"] = title;
    return a;
}

} // namespace

class BrowserFixture : public ConnectionFixture {
protected:
    // Signed in with a real session token, without the web interface taking over the window.
    void signIn(std::vector<std::string> args = {}) {
        // Setting the token and authenticated directly skips the app's own sign-in panel and login
        // request.
        startCore(args);
        app->sessionToken = core->signIn();
        app->authenticated = true;
    }
    void refreshAndWait(const std::string& expectedMessage) {
        app->refresh();
        ASSERT_TRUE(waitForMessage(expectedMessage)) << "message: " << message();
    }
    void search(const std::string& text) {
        app->search->set_text(text);
        // Calling the handler directly applies the query at once, without waiting for the field's
        // typing pause.
        app->searchChanged(); // what the field sends once the typing pauses
    }
    std::vector<std::string> visibleTitles() {
        std::vector<std::string> titles;
        // visibleAlbums holds indexes into allAlbums, so the titles come out in catalogue order.
        for (size_t i : app->visibleAlbums)
            titles.push_back(Str(app->allAlbums.at(i).as_object(), "title"));
        return titles;
    }
    std::vector<std::string> zoneEntries() {
        std::vector<std::string> entries;
        for (guint i = 0; i < app->zoneChoiceItems->get_n_items(); ++i)
            entries.push_back(app->zoneChoiceItems->get_string(i));
        return entries;
    }
};

TEST_F(BrowserFixture, RefreshSignedOutOpensTheLoginPanelAndSendsNothing) {
    startCore();
    app->refresh();
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown.front().alert.message, "Connect local Core administrator");
    settle(100);
    EXPECT_TRUE(core->log().empty());
}

TEST_F(BrowserFixture, AnExpiredSessionSignsInAgainWithAFreshToken) {
    signIn();
    // Stored credentials let the app sign in again on its own once the server rejects the made-up
    // token.
    secrets.data = R"({"username": "admin", "password": "admin-password"})";
    app->sessionToken = "expired";
    app->loadCatalogue();
    // The fixture's own sign-in is the first logged login, and the app's re-login makes two.
    ASSERT_TRUE(iterateUntil([&] { return requestsTo("/api/v1/auth/login").size() == 2; }));
    ASSERT_TRUE(iterateUntil([&] { return !app->authenticating; }));
    EXPECT_NE(app->sessionToken, "expired");
    EXPECT_FALSE(app->sessionToken.empty());
}

TEST_F(BrowserFixture, TheCatalogueFillsTheGridAndABadAnswerKeepsIt) {
    signIn();
    refreshAndWait("10 albums");
    EXPECT_EQ(app->grid->numberOfItems(), 10u);
    // A 200 with an empty albums array is a valid answer and empties the grid. The times limit of
    // 1 lets the following refresh get the real catalogue.
    for (const char* raw : {"{\"albums\": []}"}) {
        core->control(
            {{"rules", json::array{json::object{{"path", "/api/v1/library/catalogue/albums"},
                                                {"status", 200},
                                                {"raw", raw},
                                                {"times", 1}}}}});
        refreshAndWait("0 albums");
    }
    refreshAndWait("10 albums");
    // Each answer is rejected: 201 and 204 are not accepted even with a body, an albums object is
    // not an array, and 500 is an error.
    const json::object broken[] = {
        {{"path", "/api/v1/library/catalogue/albums"},
         {"status", 201},
         {"raw", "{\"albums\": []}"}},
        {{"path", "/api/v1/library/catalogue/albums"}, {"status", 204}, {"raw", ""}},
        {{"path", "/api/v1/library/catalogue/albums"},
         {"status", 200},
         {"raw", "{\"albums\": {}}"}},
        {{"path", "/api/v1/library/catalogue/albums"}, {"status", 500}, {"raw", "oops"}},
    };
    for (const auto& rule : broken) {
        core->control({{"rules", json::array{rule}}});
        refreshAndWait("Could not retrieve the music catalogue.");
        // A rejected answer keeps the ten albums from before rather than clearing them.
        EXPECT_EQ(app->allAlbums.size(), 10u);
        EXPECT_EQ(app->grid->numberOfItems(), 10u);
    }
    // The empty rules list lifts the last broken rule, which had no times limit.
    core->control({{"albums", json::array{album("a", "Solo", "One")}}, {"rules", json::array()}});
    refreshAndWait("1 albums");
}

TEST_F(BrowserFixture, SearchMatchesTitlesThenArtistsAnywhereInAnyCase) {
    signIn();
    core->control(
        {{"albums",
          json::array{album("1", "Blue Meridian", "Lantern"),
                      album("2", "Northern Glass", "Ilse Varga"),
                      album("3", "", "Untitled Collective"), album("4", "ÇA IRA", "Élodie"),
                      album("5", "Große Straße", "Øystein"), album("6", "Meridian", "Blue")}}});
    refreshAndWait("6 albums");
    struct Case {
        const char* query;
        std::vector<std::string> titles;
    } cases[] = {
        {"meridian", {"Blue Meridian", "Meridian"}},
        {"RIDI", {"Blue Meridian", "Meridian"}},
        {"varga", {"Northern Glass"}},
        {"collective", {""}},
        {"ça", {"ÇA IRA"}},
        {"élodie", {"ÇA IRA"}},
        {"straße", {"Große Straße"}},
        {"glass ", {}},
        {"blue", {"Blue Meridian", "Meridian"}},
        {"", {"Blue Meridian", "Northern Glass", "", "ÇA IRA", "Große Straße", "Meridian"}},
    };
    for (const auto& c : cases) {
        search(c.query);
        settle(20);
        EXPECT_EQ(visibleTitles(), c.titles) << "query [" << c.query << "]";
        // The status line counts only the albums the search leaves visible.
        EXPECT_EQ(message(), std::to_string(c.titles.size()) + " albums");
    }
}

TEST_F(BrowserFixture, ASelectionSurvivesASearchThatHidesIt) {
    // Passing the agent port gives the app a local output, so a selection alone can turn play on.
    signIn({"--agent-port", "18091"});
    refreshAndWait("10 albums");
    ASSERT_TRUE(iterateUntil([&] { return !app->zones.empty(); }));
    EXPECT_FALSE(app->playButton->is_sensitive());
    // The message is artist, an em dash, then title.
    app->didSelectItem(1);
    EXPECT_EQ(message(), "Ilse Varga \u2014 Northern Glass");
    EXPECT_TRUE(app->playButton->is_sensitive());
    search("zzz");
    settle(20);
    EXPECT_TRUE(app->visibleAlbums.empty());
    // A search that hides the selected album keeps both the selection and the play button.
    EXPECT_TRUE(app->playButton->is_sensitive());
    ASSERT_TRUE(app->selectedAlbum);
    EXPECT_EQ(Str(*app->selectedAlbum, "title"), "Northern Glass");
}

TEST_F(BrowserFixture, SelectingWithoutOutputsNamesTheAlbumButLeavesPlayOff) {
    signIn(); // the agent listens elsewhere, and the Core's zones come later
    core->control({{"zones", json::array()}});
    refreshAndWait("10 albums");
    app->didSelectItem(0);
    EXPECT_EQ(message(), "The Lantern Assembly \u2014 Blue Meridian");
    EXPECT_FALSE(app->playButton->is_sensitive());
}

TEST_F(BrowserFixture, PlaySendsTheFirstThousandAvailableTracksOfTheFirstEdition) {
    signIn();
    const json::object den{{"endpoint_id", "zone 1;x"}, {"name", "Den"}, {"playable", true}};
    core->control({{"zones", json::array{den}}});
    refreshAndWait("10 albums");
    // The zone id contains a space and a semicolon, and it appears exactly as it is in the play
    // path checked below.
    ASSERT_TRUE(iterateUntil([&] { return zoneEntries() == std::vector<std::string>{"Den"}; }));
    app->didSelectItem(9); // "The Long Form": 1500 tracks, some without an id
    app->playSelected();
    // While the request is pending, play is disabled and the status says playback is starting. It
    // is enabled again once the answer arrives.
    EXPECT_EQ(message(), "Starting playback\u2026");
    EXPECT_FALSE(app->playButton->is_sensitive());
    ASSERT_TRUE(waitForMessage("Playing The Long Form on Den"));
    EXPECT_TRUE(app->playButton->is_sensitive());

    auto sent = requestsTo("/api/v1/endpoints/zone 1;x/catalogue/queue/play", "POST");
    ASSERT_EQ(sent.size(), 1u);
    auto body = json::parse(sent[0].at("body").as_string()).as_object();
    EXPECT_EQ(body.at("device").as_string(), "default");
    // The body always asks for the default device, volume 0.35 and position 0.
    EXPECT_EQ(body.at("volume").as_double(), 0.35);
    EXPECT_EQ(body.at("position_seconds").as_int64(), 0);
    const auto& items = body.at("items").as_array();
    // Tracks 0 to 1009 minus the ten without ids (99, 199, …, 999) give exactly 1000 items. That
    // is why items[99] is long-100 and the last is long-1009.
    ASSERT_EQ(items.size(), 1000u);
    // Tracks 99, 199, ... have no id and do not count; track 5 is "OFFLINE" and is sent.
    EXPECT_EQ(items[5].at("item_id").as_string(), "long-5");
    EXPECT_FALSE(items[7].as_object().contains("variant_id")); // numeric: not sent
    EXPECT_EQ(items[99].at("item_id").as_string(), "long-100");
    EXPECT_EQ(items.back().at("item_id").as_string(), "long-1009");
    for (const auto& item : items)
        EXPECT_LE(item.as_object().size(), 2u);
}

TEST_F(BrowserFixture, PlayReportsTheCoresAnswer) {
    signIn();
    refreshAndWait("10 albums");
    ASSERT_TRUE(iterateUntil([&] { return !app->zones.empty(); }));
    app->didSelectItem(0);
    // A prefix rule catches the play request whatever the endpoint id is.
    const std::string play = "/api/v1/endpoints/*";
    struct Case {
        json::object rule;
        std::string message;
    } cases[] = {
        {{{"path", play}, {"status", 409}, {"raw", R"({"detail": "Zone is busy"})"}},
         "Playback refused (409): Zone is busy"},
        {{{"path", play}, {"status", 422}, {"raw", R"({"detail": [{"msg": "bad"}]})"}},
         "Playback refused (422): "},
        {{{"path", play}, {"status", 500}, {"raw", "not json"}}, "Playback refused (500): "},
    };
    for (const auto& c : cases) {
        core->control({{"rules", json::array{c.rule}}});
        app->playSelected();
        ASSERT_TRUE(waitForMessage(c.message)) << message();
        // Play is enabled again after every refusal, so it can be retried.
        EXPECT_TRUE(app->playButton->is_sensitive());
    }
    core->control({{"rules", json::array()}});
    app->playSelected();
    ASSERT_TRUE(waitForMessage("Playing Blue Meridian on Living Room")); // 202 is success
    app->pauseSelected();
    ASSERT_TRUE(waitForMessage("Playback paused."));
    EXPECT_EQ(requestsTo("/api/v1/playback/zone:living room/control/pause").size(), 1u);

    core.reset(); // the Core stops
    app->playSelected();
    ASSERT_TRUE(waitForMessage("Playback refused (0): "));
    EXPECT_TRUE(app->playButton->is_sensitive());
    app->pauseSelected();
    ASSERT_TRUE(waitForMessage("Pause is unavailable on this output."));
}

TEST_F(BrowserFixture, PlayNeedsAnAlbumAZoneAndAvailableTracks) {
    signIn();
    core->control(
        {{"albums",
          json::array{
              json::object{{"id", "off"},
                           {"title", "Off"},
                           {"editions",
                            json::array{json::object{{"tracks", json::array{json::object{
                                                                    {"item_id", "x"},
                                                                    {"availability", "offline"}}}}},
                                        json::object{{"tracks", json::array{json::object{
                                                                    {"item_id", "y"}}}}}}}},
              json::object{{"id", "none"}, {"title", "No editions"}}}}});
    // Before any refresh there is no album, so play only shows a prompt.
    app->playSelected();
    EXPECT_EQ(message(), "Select a music album and a playable output.");
    refreshAndWait("2 albums");
    ASSERT_TRUE(iterateUntil([&] { return !app->zones.empty(); }));
    app->didSelectItem(0);
    // Only the first edition counts. Its single track is offline, so the second edition's
    // available track is never used.
    app->playSelected();
    EXPECT_EQ(message(), "No available tracks in this edition.");
    app->didSelectItem(1);
    // An album with no editions leaves the status line untouched and sends no request, which the
    // marker message shows.
    app->setMessage(std::string("unchanged"));
    app->playSelected();
    EXPECT_EQ(message(), "unchanged");
    settle(50);
    EXPECT_TRUE(requestsTo("/api/v1/endpoints/zone:living room/catalogue/queue/play").empty());
}

TEST_F(BrowserFixture, OutputsComeFromTheCoresPlayableZones) {
    signIn(); // no agent on 18091
    // Seven entries go in, and only a, b and c are kept. An empty or numeric id, a playable of
    // false and a non-object are dropped, while 1 and "yes" count as playable.
    core->control(
        {{"zones",
          json::array{json::object{{"endpoint_id", "a"}, {"name", "Twin"}, {"playable", true}},
                      json::object{{"endpoint_id", "b"}, {"name", "Twin"}, {"playable", 1}},
                      json::object{{"endpoint_id", "c"}, {"playable", "yes"}},
                      json::object{{"endpoint_id", ""}, {"name", "No id"}, {"playable", true}},
                      json::object{{"endpoint_id", 7}, {"name", "Number id"}, {"playable", true}},
                      json::object{{"endpoint_id", "d"}, {"name", "Off"}, {"playable", false}},
                      "not an object"}}});
    refreshAndWait("10 albums");
    ASSERT_TRUE(iterateUntil([&] { return app->zones.size() == 3; }));
    // Both entries named "Twin" are kept, and a zone without a name shows an empty label.
    EXPECT_EQ(zoneEntries(), (std::vector<std::string>{"Twin", "Twin", ""}));
    EXPECT_TRUE(app->pauseButton->is_sensitive());
    // An output is enough for pause, while play also needs a selected album.
    EXPECT_FALSE(app->playButton->is_sensitive());
    app->zoneChoice->set_selected(1);
    EXPECT_EQ(Str(*app->chosenZone(), "endpoint_id"), "b");
    app->zoneChoice->set_selected(2);
    EXPECT_EQ(Str(*app->chosenZone(), "endpoint_id"), "c");

    // An empty list keeps what is offered; a rebuild selects the first entry again.
    core->control({{"zones", json::array()}});
    // An empty zone list keeps the three outputs already offered.
    app->loadZones();
    settle(200);
    EXPECT_EQ(app->zones.size(), 3u);
    core->control({{"zones", json::array{json::object{
                                 {"endpoint_id", "e"}, {"name", "New"}, {"playable", true}}}}});
    app->loadZones();
    ASSERT_TRUE(iterateUntil([&] { return zoneEntries() == std::vector<std::string>{"New"}; }));
    // A non-empty list replaces the offer and selects the first entry again.
    EXPECT_EQ(app->zoneChoice->get_selected(), 0u);
}

TEST_F(BrowserFixture, NoPlayableZoneAndNoAgentLeavesNothingToChoose) {
    signIn();
    core->control(
        {{"zones", json::array{json::object{{"endpoint_id", "d"}, {"playable", false}}}}});
    refreshAndWait("10 albums");
    ASSERT_TRUE(iterateUntil(
        [&] { return zoneEntries() == std::vector<std::string>{"No playable output"}; }));
    // With only the placeholder offered, no zone is chosen, so pause is off and sends nothing.
    EXPECT_FALSE(app->chosenZone());
    EXPECT_FALSE(app->pauseButton->is_sensitive());
    app->pauseSelected();
    settle(50);
    EXPECT_TRUE(requestsTo("/api/v1/playback/d/control/pause").empty());

    core->control(
        {{"rules", json::array{json::object{{"path", "/api/v1/zones"}, {"status", 500}}}}});
    startCore(); // a fresh Core, and a fresh app state for the 500 case
    app->zones.clear();
    app->zoneChoiceItems->splice(0, app->zoneChoiceItems->get_n_items(), {"No output selected"});
    core->control(
        {{"rules", json::array{json::object{{"path", "/api/v1/zones"}, {"status", 500}}}}});
    app->sessionToken = core->signIn();
    app->loadZones();
    settle(300);
    // A 500 from the zones request leaves the placeholder in place.
    EXPECT_EQ(zoneEntries(), (std::vector<std::string>{"No output selected"}));
    EXPECT_FALSE(app->chosenZone());
}

TEST_F(BrowserFixture, TheAudioAgentOffersTheLocalOutput) {
    // An empty agent name makes the app use its own label for the local output, and the zone
    // object is built from the agent's endpoint.
    signIn({"--agent-port", "18091", "--agent-name", ""});
    core->control({{"zones", json::array()}});
    refreshAndWait("10 albums");
    ASSERT_TRUE(iterateUntil([&] { return !app->zones.empty(); }));
    EXPECT_EQ(zoneEntries(), (std::vector<std::string>{"Mac CoreAudio"}));
    EXPECT_EQ(json::value(app->zones.at(0)),
              json::parse(R"({"id": "coreaudio:standin-default-output",
                              "endpoint_id": "coreaudio:standin-default-output",
                              "name": "Mac CoreAudio", "device": "default", "playable": true,
                              "kind": "coreaudio"})"));
    EXPECT_TRUE(app->pauseButton->is_sensitive());
    // The Core's empty zone list arrives as well, but the local output stays.
    settle(200); // the Core's empty list came too: the local output stays
    EXPECT_EQ(app->zones.size(), 1u);

    // An endpoint id whose prefix differs only in case is not accepted, so no local output is
    // added.
    core->control({{"agent", {{"endpoint_id", "CoreAudio:other"}, {"name", "Wrong case"}}}});
    app->zones.clear();
    app->loadLocalCoreAudio();
    settle(300);
    EXPECT_TRUE(app->zones.empty());

    app->authenticated = false;
    // When the app is not signed in, loading the local output sends no request, and the log size
    // stays the same.
    const size_t asked = core->log().size();
    app->loadLocalCoreAudio();
    settle(200);
    EXPECT_EQ(core->log().size(), asked) << "not signed in: the agent is not asked";
}

TEST_F(BrowserFixture, SectionsSwitchWhatTheContentAreaShows) {
    signIn();
    core->control({{"zones", json::array()}});
    refreshAndWait("10 albums");
    settle(200);
    auto& buttons = app->sectionButtons();
    const std::string later =
        "This section will be connected to the Core service in a later build.";

    // Button 5 shows settings and hides the album grid and search field. The settings text lists
    // the API address, the output, the album count and the data folder.
    app->changeSection(*buttons[5]);
    EXPECT_EQ(app->title->get_text(), "Settings");
    EXPECT_TRUE(app->settingsPanel->get_visible());
    EXPECT_FALSE(app->scroll->get_visible());
    EXPECT_FALSE(app->search->get_visible());
    EXPECT_EQ(message(), later);
    EXPECT_EQ(std::string(app->settingsInfo->get_text()),
              "Core API: " + core->coreUrl() +
                  "\nAudio output: No active output discovered\nIndexed albums: 10\n"
                  "Data: ~/Library/Application Support/Halvorine Core");
    for (size_t i = 0; i < buttons.size(); ++i)
        EXPECT_EQ(buttons[i]->isOn(), i == 5);
    EXPECT_EQ(app->autoStartButton->isOn(), false);

    app->changeSection(*buttons[1]);
    EXPECT_EQ(message(), "Choose an album from Your Music.");
    EXPECT_FALSE(app->settingsPanel->get_visible());
    app->didSelectItem(2);
    search("zzz");
    // Returning to section 1 names a selection made earlier, even while the search hides that
    // album.
    app->changeSection(*buttons[1]);
    EXPECT_EQ(message(), "Selected: \u00c7a ira \u2014 Chansons");
    // Sections 2 to 4 only show the placeholder message and hide the grid.
    for (int tag : {2, 3, 4}) {
        app->changeSection(*buttons[size_t(tag)]);
        EXPECT_EQ(message(), later);
        EXPECT_FALSE(app->scroll->get_visible());
    }
    core->control(
        {{"zones", json::array{json::object{
                       {"endpoint_id", "z"}, {"name", "Living Room"}, {"playable", true}}}}});
    app->loadZones();
    ASSERT_TRUE(iterateUntil([&] { return !app->zones.empty(); }));
    app->changeSection(*buttons[5]);
    // The album count in settings includes every album, not only the ones the search leaves
    // visible, and the output line now shows the loaded zone's name.
    EXPECT_NE(app->settingsInfo->get_text().find("Audio output: Living Room\nIndexed albums: 10"),
              std::string::npos)
        << "every album counts, whatever the search hides";
    app->changeSection(*buttons[0]);
    EXPECT_TRUE(app->scroll->get_visible());
    // Back in the first section, the grid returns with the earlier "zzz" search still applied.
    EXPECT_EQ(message(), "0 albums"); // the search is still applied
}
