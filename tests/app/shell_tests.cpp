// The main window as a user first sees it, its resizing, messages and the menu.
#include "app_fixture.h"

#include "shell/resources.h"

#include <filesystem>
#include <fstream>
#include <gdk/x11/gdkx.h>

using halvorine::Frame;

namespace {

// Compares all four values with a tolerance of one pixel each; the scoped trace names the element
// that failed.
void expectFrame(const Frame& got, const Frame& expected, const char* what) {
    SCOPED_TRACE(what);
    EXPECT_NEAR(got.x, expected.x, 1);
    EXPECT_NEAR(got.y, expected.y, 1);
    EXPECT_NEAR(got.width, expected.width, 1);
    EXPECT_NEAR(got.height, expected.height, 1);
}

// Reads the label attribute of one menu item as a string variant.
std::string labelOf(const Glib::RefPtr<Gio::MenuModel>& menu, int item) {
    auto value =
        menu->get_item_attribute(item, Gio::MenuModel::Attribute::LABEL, Glib::VARIANT_TYPE_STRING);
    return Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(value).get();
}

} // namespace

TEST_F(AppFixture, StartsBehindTheOverlayWithTheNativeLayoutInItsFirstState) {
    const auto size = contentSize();
    // Short names for the content size, used in every expected frame below.
    const double W = size.width, H = size.height;
    EXPECT_EQ(W, 1220); // the test display is 1600 × 1000
    EXPECT_EQ(H, 830);
    EXPECT_EQ(app->window->get_title(), "Halvorine Core");

    // Children of the content view in order: sidebar, content area, overlay on top.
    auto children = app->contentView().children();
    // The overlay comes last, so it sits above the sidebar and the content area and covers the
    // whole content view.
    ASSERT_EQ(children.size(), 3u);
    EXPECT_EQ(children[0], app->sidebar);
    EXPECT_EQ(children[2], app->loadingOverlay);
    expectFrame(frameOnScreen(*app->loadingOverlay), {0, 0, W, H}, "overlay");
    EXPECT_TRUE(app->loadingOverlay->get_visible());

    const auto& buttons = app->sectionButtons();
    ASSERT_EQ(buttons.size(), 6u);
    for (size_t i = 0; i < buttons.size(); ++i) {
        // Buttons are 36 tall and step 48 apart, which leaves 12 between them. With H = 830,
        // button 0 is at 684 and button 5 is at 444.
        expectFrame(frameOnScreen(*buttons[i]), {12, H - 146 - 48.0 * double(i), 175, 36},
                    buttons[i]->title().c_str());
        EXPECT_EQ(buttons[i]->isOn(), i == 0);
        EXPECT_EQ(buttons[i]->tag(), int(i));
    }
    // Tag -1 keeps the auto-start button apart from the section tags 0 to 5.
    EXPECT_EQ(app->autoStartButton->tag(), -1);
    expectFrame(frameOnScreen(*app->autoStartButton), {12, 60, 176, 31}, "auto-start");

    Frame search = frameOnScreen(*app->search);
    EXPECT_NEAR(W - (search.x + search.width), 25, 1) << "search field's right margin";
    EXPECT_NEAR(H - (search.y + search.height), 39, 1);
    expectFrame(frameOnScreen(*app->playerBar), {197, 0, W - 197, 80}, "player bar");

    // The first state: nothing playing, a single placeholder output, settings hidden and no probe
    // made yet.
    EXPECT_FALSE(app->playButton->is_sensitive());
    EXPECT_FALSE(app->pauseButton->is_sensitive());
    ASSERT_EQ(app->zoneChoiceItems->get_n_items(), 1u);
    EXPECT_EQ(app->zoneChoiceItems->get_string(0), "No output selected");
    EXPECT_FALSE(app->settingsPanel->get_visible());
    EXPECT_EQ(app->title->get_text(), "Your Music");
    EXPECT_EQ(app->status->get_text(), "Starting\u2026");
    EXPECT_EQ(app->loadingText->get_text(), "Connecting to local Core service\u2026");
    EXPECT_EQ(app->settingsInfo->get_text(), "Checking services\u2026");
    EXPECT_TRUE(app->allAlbums.empty());
    EXPECT_FALSE(app->authenticated);
    EXPECT_FALSE(app->authenticating);
    EXPECT_EQ(app->probeCount, 0);
}

TEST_F(AppFixture, SetMessageWritesBothLinesAndNoMessageClearsThem) {
    // One message goes to both the status line and the overlay's text.
    app->setMessage(std::string("Core service is starting\u2026"));
    EXPECT_EQ(app->status->get_text(), "Core service is starting\u2026");
    EXPECT_EQ(app->loadingText->get_text(), "Core service is starting\u2026");
    app->setMessage(std::nullopt);
    EXPECT_EQ(app->status->get_text(), "");
    EXPECT_EQ(app->loadingText->get_text(), "");
}

TEST_F(StartUpFixture, TheFirstProbeGoesToThePortOfTheRuntime) {
    // Without a resource directory holding a runtime version file, the first probe goes to port
    // 18080.
    EXPECT_FALSE(halvorine::isInstalledRuntime());
    EXPECT_EQ(app->baseURL, "http://127.0.0.1:18080");

    std::string dir = std::filesystem::temp_directory_path() / "resources-XXXXXX";
    // mkdtemp replaces the X's in place, so the string must be writable.
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    // Having this file in the resource directory is what makes the runtime count as installed.
    std::ofstream(dir + "/runtime-version.txt") << "1.0\n";
    setenv("HALVORINE_RESOURCE_DIR", dir.c_str(), 1);
    EXPECT_TRUE(halvorine::isInstalledRuntime());
    app->baseURL = "http://127.0.0.1:8080";
    app->reloadCoreInterface(); // no web view: probes the port the base URL names
    EXPECT_EQ(app->baseURL, "http://127.0.0.1:8080");
    // Removing the variable and the directory keeps the installed state from reaching later tests.
    unsetenv("HALVORINE_RESOURCE_DIR");
    std::filesystem::remove_all(dir);
}

TEST_F(AppFixture, ElementsFollowTheirResizingRulesWhenTheWindowIsResized) {
    const auto before = contentSize();
    // The X11 window id lets xdotool resize the real window, making it 160 wider and 120 shorter.
    auto xid = gdk_x11_surface_get_xid(app->window->get_surface()->gobj());
    const int extraWidth = 160, extraHeight = -120;
    std::string command = "xdotool windowsize " + std::to_string(xid) + " " +
                          std::to_string(app->window->get_width() + extraWidth) + " " +
                          std::to_string(app->window->get_height() + extraHeight);
    ASSERT_EQ(std::system(command.c_str()), 0);
    // Waiting for the exact new width makes sure the resize has taken effect before any frame is
    // measured.
    ASSERT_TRUE(iterateUntil([&] { return contentSize().width == before.width + extraWidth; }));
    settle();
    const double W = contentSize().width, H = contentSize().height;
    ASSERT_EQ(H, before.height + extraHeight);

    // The sidebar keeps its width of 197 and follows the window's height.
    expectFrame(frameOnScreen(*app->sidebar), {0, 0, 197, H}, "sidebar (tall)");
    // Button 2 stays 146 + 96 below the height, so it moves with the top edge.
    expectFrame(frameOnScreen(*app->sectionButtons()[2]), {12, H - 146 - 96, 175, 36},
                "section button (top)");
    expectFrame(frameOnScreen(*app->autoStartButton), {12, 60, 176, 31}, "auto-start (fixed)");
    Frame search = frameOnScreen(*app->search);
    EXPECT_NEAR(W - (search.x + search.width), 25, 1) << "search (top-right)";
    // The grid keeps fixed margins and grows with the window: at a width of 1380 it is 1140 wide.
    expectFrame(frameOnScreen(*app->scroll), {197 + 21, 91, W - 240, H - 221}, "grid (fills)");
    expectFrame(frameOnScreen(*app->playerBar), {197, 0, W - 197, 80}, "player bar (wide)");
    expectFrame(frameOnScreen(*app->status), {197 + 420, 23, W - 620, 28}, "status (wide)");
    // The overlay's text stays centred vertically, 20 above the middle, and spans the whole width.
    expectFrame(frameOnScreen(*app->loadingText), {0, H / 2 - 20, W, 32}, "message (wide, middle)");
    expectFrame(frameOnScreen(*app->loadingOverlay), {0, 0, W, H}, "overlay (fills)");
}

TEST_F(AppFixture, TheMenuHasOneMenuOfSixEntriesAndTwoShortcuts) {
    app->installMacMenu(); // a second installation replaces the first
    auto menubar = application->get_menubar();
    ASSERT_TRUE(menubar);
    ASSERT_EQ(menubar->get_n_items(), 1);
    EXPECT_EQ(labelOf(menubar, 0), "Halvorine Core");
    auto submenu = menubar->get_item_link(0, Gio::MenuModel::Link::SUBMENU);
    ASSERT_TRUE(submenu);

    // Entries in order, a section break standing for each separator.
    std::vector<std::string> entries;
    // Each item of the submenu is a section; "---" marks the break between two sections.
    for (int s = 0; s < submenu->get_n_items(); ++s) {
        if (s > 0)
            entries.push_back("---");
        auto section = submenu->get_item_link(s, Gio::MenuModel::Link::SECTION);
        ASSERT_TRUE(section);
        for (int i = 0; i < section->get_n_items(); ++i) {
            entries.push_back(labelOf(section, i));
        }
    }
    EXPECT_EQ(entries,
              (std::vector<std::string>{"Reload Core Interface", "---", "Enable Core at Login",
                                        "Disable Core at Login", "---", "Quit Halvorine Core"}));

    std::map<std::string, std::vector<Glib::ustring>> accels;
    // Only actions that have shortcuts are collected, so the map must hold exactly two entries.
    for (const auto& action : application->list_action_descriptions())
        if (auto keys = application->get_accels_for_action(action); !keys.empty())
            accels[action] = keys;
    EXPECT_EQ(accels,
              (std::map<std::string, std::vector<Glib::ustring>>{
                  {"app.quit", {"<Control>q"}}, {"app.reload-core-interface", {"<Control>r"}}}));
}

TEST_F(AppFixture, CoreButtonsAreRealButtons) {
    auto* button = app->sectionButtons()[1];
    EXPECT_EQ(button->get_label(), "Now Playing"); // the accessible name
    EXPECT_TRUE(
        gtk_test_accessible_has_role(GTK_ACCESSIBLE(button->gobj()), GTK_ACCESSIBLE_ROLE_BUTTON));
    // Counts clicks, so the test sees the signal fire from activation alone.
    int activated = 0;
    button->signal_clicked().connect([&] { ++activated; });
    button->activate(); // what Space and Enter do
    EXPECT_TRUE(iterateUntil([&] { return activated == 1; }));
}

TEST_F(AppFixture, ASelectedAlbumCellHasAnAccentBorder) {
    halvorine::AlbumCell cell;
    // Selecting and deselecting switch the border between 0 and 2, in both directions.
    EXPECT_EQ(cell.view().borderWidth(), 0);
    cell.setSelected(true);
    EXPECT_EQ(cell.view().borderWidth(), 2);
    cell.setSelected(false);
    EXPECT_EQ(cell.view().borderWidth(), 0);
}
