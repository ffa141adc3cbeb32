// The main window's native layout, built once at start-up from fixed frames.
#include "shell/core_app.h"
#include "shell/sections.h"

namespace halvorine {
namespace {

// Dimmer greys for the settings panel's secondary text, at 0.86 and 0.82 per channel.
const Rgb kWhite86{0.86, 0.86, 0.86};
const Rgb kWhite82{0.82, 0.82, 0.82};

// A multi-line form of Text that wraps at word boundaries; set_lines takes effect because Text
// already ellipsizes, so text beyond `lines` lines ends in an ellipsis.
Gtk::Label* wrappingText(const std::string& text, double size, int lines, const Rgb& colour) {
    auto* label = Text(text, false, size, colour);
    label->set_single_line_mode(false);
    label->set_wrap(true);
    label->set_wrap_mode(Pango::WrapMode::WORD);
    label->set_lines(lines);
    return label;
}

} // namespace

LayerView* CoreApp::buildSidebar(const Size& content) {
    const double H = content.height;
    auto* view = Gtk::make_managed<LayerView>(Size{197, H});
    view->setBackground(palette::kSurface);

    auto* brand = Text("HALVORINE", true, 21, palette::kAccent);
    view->add(*brand, {16, H - 63, 172, 29}, kTop);
    view->add(*Text("CORE  \u00b7  macOS", true, 12), {18, H - 88, 169, 22}, kTop);

    // There is one button per section title, and the tag stores its index so a single
    // changeSection handler can tell them apart. Only the first button starts on.
    for (int i = 0; i < int(kSectionTitles.size()); ++i) {
        auto* button =
            Button(kSectionTitles[size_t(i)], [this](CoreButton& b) { changeSection(b); });
        button->setFont(systemFont(14, true));
        button->setTag(i);
        button->setOn(i == 0);
        // Buttons step by 48 with a height of 36, leaving 12 between them: the third (i = 2) sits
        // at y = H − 242.
        view->add(*button, {12, H - 146 - 48.0 * i, 175, 36}, kTop);
        sectionButtons_.push_back(button);
    }
    autoStartButton = Button("Enable Auto-start", [this](CoreButton&) { enableAppliance(); });
    // Tag −1 sets this button apart from the section tags, which start at 0.
    autoStartButton->setTag(-1);
    view->add(*autoStartButton, {12, 60, 176, 31}, kFixed);

    auto* tagline = Text("Mouse-first music appliance", false, 10, palette::kLightGray);
    view->add(*tagline, {15, 20, 176, 20}, kFixed);
    return view;
}

LayerView* CoreApp::buildContentArea(const Size& content) {
    const double W = content.width, H = content.height;
    // The width is W − 197, the space beside the 197-wide sidebar.
    auto* view = Gtk::make_managed<LayerView>(Size{W - 197, H});

    title = Text("Your Music", true, 28);
    view->add(*title, {23, H - 76, 360, 40}, kTop);

    search = Gtk::make_managed<Gtk::SearchEntry>();
    g_object_set(search->gobj(), "placeholder-text", "Find music", nullptr);
    // This class gives the entry the white look from installControlStyles.
    search->add_css_class("light-appearance");
    search->signal_search_changed().connect([this] { searchChanged(); });
    // The field's right edge is at W − 467 + 245 = W − 222, which is 25 short of the area's width,
    // W − 197.
    view->add(*search, {W - 467, H - 71, 245, 32}, kTopRight);

    refreshButton = Button("Refresh", [this](CoreButton&) { refresh(); });
    view->add(*refreshButton, {24, H - 120, 85, 28}, kTop);

    // The album grid lives in the scroller; it is empty until the catalogue loads.
    grid = Gtk::make_managed<AlbumGrid>();
    // For each cell's contents and for each click, the grid calls back into CoreApp with the
    // item's index.
    grid->configureCell = [this](AlbumCell& cell, size_t item) { configureCell(cell, item); };
    grid->didSelectItem = [this](size_t item) { didSelectItem(item); };
    scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroll->set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::ALWAYS);
    scroll->set_has_frame(false);
    scroll->set_child(*grid);
    grid->attach(*scroll);
    // The frame runs from x 21 to W − 219, which is 22 short of the area's right edge.
    view->add(*scroll, {21, 91, W - 240, H - 221}, kFills);

    settingsPanel = buildSettingsPanel(content);
    // The panel starts hidden while the first section button starts on.
    settingsPanel->set_visible(false);
    view->add(*settingsPanel, {23, H - 448, W - 262, 312}, kWideTop);

    playerBar = buildPlayerBar(content);
    // The bar spans the full width, W − 197, matching the size buildPlayerBar gave it.
    view->add(*playerBar, {0, 0, W - 197, 80}, kWide);
    return view;
}

LayerView* CoreApp::buildSettingsPanel(const Size& content) {
    const double W = content.width;
    auto* panel = Gtk::make_managed<LayerView>(Size{W - 262, 312});
    panel->setBackground(palette::kSurface);
    panel->setCornerRadius(12);
    panel->add(*Text("Core & audio", true, 20), {20, 258, 480, 34}, kFixed);
    auto* subheading = Text("Local music server \u2022 Native macOS audio", false, 14, kWhite86);
    panel->add(*subheading, {20, 230, 500, 24}, kFixed);
    // settingsInfo is kept so this placeholder can be replaced; longer text ends in an ellipsis
    // after six lines.
    settingsInfo = wrappingText("Checking services\u2026", 15, 6, palette::kWhite);
    panel->add(*settingsInfo, {20, 70, W - 308, 134}, kWide);
    auto* note = wrappingText(
        "The sidebar's Enable Auto-start button manages local startup. No Docker required.", 12, 2,
        kWhite82);
    panel->add(*note, {20, 22, W - 302, 44}, kWide);
    return panel;
}

LayerView* CoreApp::buildPlayerBar(const Size& content) {
    const double W = content.width;
    auto* bar = Gtk::make_managed<LayerView>(Size{W - 197, 80});
    bar->setBackground(palette::kSurface);

    auto* backdrop = Gtk::make_managed<LayerView>(Size{204, 30});
    // The backdrop is added first, beneath the dropdown, which is added next with the same frame
    // {13, 22, 204, 30}.
    backdrop->setBackground(palette::kOutputBackdrop);
    backdrop->setCornerRadius(7);
    bar->add(*backdrop, {13, 22, 204, 30}, kFixed);

    // zoneChoiceItems is kept so the entries can be rebuilt; until then the only entry is this
    // placeholder.
    zoneChoiceItems = Gtk::StringList::create({"No output selected"});
    zoneChoice = Gtk::make_managed<Gtk::DropDown>(zoneChoiceItems);
    zoneChoice->add_css_class("light-appearance");
    bar->add(*zoneChoice, {13, 22, 204, 30}, kFixed);

    playButton = Button("\u25b6 Play album", [this](CoreButton&) { playSelected(); });
    // Play and Pause start disabled, since selectedAlbum starts empty.
    playButton->set_sensitive(false);
    bar->add(*playButton, {225, 22, 110, 31}, kFixed);
    pauseButton = Button("Pause", [this](CoreButton&) { pauseSelected(); });
    pauseButton->set_sensitive(false);
    // Pause starts at x 335, exactly where Play's 110-wide frame ends (225 + 110).
    bar->add(*pauseButton, {335, 22, 77, 31}, kFixed);

    // setMessage writes here and to loadingText with the same text.
    status = Text("Starting\u2026", false, 12, palette::kLightGray);
    bar->add(*status, {420, 23, W - 620, 28}, kWide);
    return bar;
}

LayerView* CoreApp::buildLoadingOverlay(const Size& content) {
    const double W = content.width, H = content.height;
    // The overlay has the content's full size and background, and buildMainWindow adds it after
    // the sidebar and content area.
    auto* overlay = Gtk::make_managed<LayerView>(content);
    overlay->setBackground(palette::kBackground);

    auto* brand = Text("HALVORINE CORE", true, 32, palette::kAccent);
    brand->set_xalign(0.5);
    // Both texts span the full width W and are centred by xalign 0.5; the brand's frame starts at
    // H/2 + 35 and the message's at H/2 − 20.
    overlay->add(*brand, {0, H / 2 + 35, W, 50}, kWideMiddle);

    loadingText = Text("Connecting to local Core service\u2026", false, 16);
    loadingText->set_xalign(0.5);
    overlay->add(*loadingText, {0, H / 2 - 20, W, 32}, kWideMiddle);

    auto* spinner = Gtk::make_managed<Gtk::Spinner>();
    spinner->start();
    // (W − 28) / 2 centres the 28-wide spinner: for W = 1000 it sits at x 486.
    overlay->add(*spinner, {(W - 28) / 2, H / 2 - 74, 28, 28}, kCentred);
    return overlay;
}

} // namespace halvorine
