#include "shell/core_app.h"

#include "core/probe_rules.h"
#include "shell/resources.h"

#include <gdk/x11/gdkx.h>
#include <gtkmm/popovermenubar.h>
#include <gtkmm/shortcutcontroller.h>

namespace halvorine {

CoreApp::CoreApp(Glib::RefPtr<Gtk::Application> application, CoreAppServices services)
    : application_(std::move(application)), services_(services) {}

CoreApp::~CoreApp() {
    alive_.reset();
    if (loadDeadline_)
        g_source_remove(loadDeadline_);
}

void CoreApp::applicationDidFinishLaunching() {
    buildMainWindow();
    probeWithPort(corePortForRuntime(), false);
}

void CoreApp::buildMainWindow() {
    artworkQueue = std::make_unique<ArtworkLoader>(artworkCache, 3);
    allAlbums.clear();
    visibleAlbums.clear();
    zones.clear();
    baseURL = "http://127.0.0.1:8080";

    const Size content = contentSizeFor(screenVisibleSize());
    createWindow(content);
    sidebar = buildSidebar(content);
    contentArea = buildContentArea(content);
    loadingOverlay = buildLoadingOverlay(content);
    contentView_->add(*sidebar, {0, 0, 197, content.height}, kTall);
    contentView_->add(*contentArea, {197, 0, content.width - 197, content.height}, kFills);
    contentView_->add(*loadingOverlay, {0, 0, content.width, content.height}, kFills);

    installActions();
    installMacMenu();
    if (!isInstalledRuntime())
        addDevelopmentShortcut();
    window->present();
}

// Development builds only: F12 hides or shows the loading overlay, so the native browser
// beneath it can be reached by hand.
void CoreApp::addDevelopmentShortcut() {
    auto controller = Gtk::ShortcutController::create();
    controller->set_scope(Gtk::ShortcutScope::GLOBAL);
    controller->add_shortcut(Gtk::Shortcut::create(
        Gtk::KeyvalTrigger::create(GDK_KEY_F12),
        Gtk::CallbackAction::create([this](Gtk::Widget&, const Glib::VariantBase&) {
            if (loadingOverlay)
                loadingOverlay->set_visible(!loadingOverlay->get_visible());
            return true;
        })));
    window->add_controller(controller);
}

void CoreApp::setMessage(const std::optional<std::string>& message) {
    const std::string text = message.value_or("");
    if (status)
        status->set_text(text);
    if (loadingText)
        loadingText->set_text(text);
}

// The work area of the first monitor (the whole monitor when the desktop does not say), or
// nothing when there is no monitor.
Size CoreApp::screenVisibleSize() const {
    auto display = Gdk::Display::get_default();
    auto monitors = display ? display->get_monitors() : Glib::RefPtr<Gio::ListModel>();
    if (!monitors || monitors->get_n_items() == 0)
        return {0, 0};
    auto* monitor = GDK_MONITOR(g_list_model_get_item(monitors->gobj(), 0));
    GdkRectangle area{};
    gdk_monitor_get_geometry(monitor, &area);
    if (GDK_IS_X11_MONITOR(monitor))
        gdk_x11_monitor_get_workarea(monitor, &area);
    g_object_unref(monitor);
    return {double(area.width), double(area.height)};
}

void CoreApp::createWindow(const Size& content) {
    window = std::make_unique<Gtk::ApplicationWindow>();
    application_->add_window(*window);
    window->set_title("Halvorine Core");
    window->set_show_menubar(true);
    window->set_hide_on_close(false);

    // The menu bar sits inside the window here, above the content; the window grows by its
    // height so the content keeps the size the layout is written for.
    auto menuModel = Gio::Menu::create();
    menuModel->append_submenu("Halvorine Core", Gio::Menu::create());
    Gtk::PopoverMenuBar probe(menuModel);
    int menuMin = 0, menuHeight = 0, b1 = 0, b2 = 0;
    probe.measure(Gtk::Orientation::VERTICAL, -1, menuMin, menuHeight, b1, b2);

    contentView_ = Gtk::make_managed<LayerView>(content);
    contentView_->setBackground(palette::kBackground);
    contentView_->set_size_request(800, std::max(0, 550 - menuHeight));
    window->set_child(*contentView_);
    window->set_default_size(int(content.width), int(content.height) + menuHeight);
}

} // namespace halvorine
