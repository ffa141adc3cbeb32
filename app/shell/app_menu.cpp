// The one application menu, "Halvorine Core", and the actions it and its shortcuts reach.
#include "shell/core_app.h"

#include <giomm/menu.h>
#include <giomm/simpleaction.h>

namespace halvorine {

// Registers the four app-scoped actions that the menu items name with the "app." prefix. Each
// lambda captures `this`, so CoreApp has to outlive the application's actions.
void CoreApp::installActions() {
    application_->add_action("reload-core-interface", [this] { reloadCoreInterface(); });
    application_->add_action("enable-appliance", [this] { enableAppliance(); });
    application_->add_action("disable-appliance", [this] { disableAppliance(); });
    application_->add_action("quit", [this] { application_->quit(); });
}

// Runs after installActions, since every item refers to its action by name.
void CoreApp::installMacMenu() {
    auto applicationMenu = Gio::Menu::create();
    auto reload = Gio::Menu::create();
    reload->append("Reload Core Interface", "app.reload-core-interface");
    auto login = Gio::Menu::create();
    login->append("Enable Core at Login", "app.enable-appliance");
    login->append("Disable Core at Login", "app.disable-appliance");
    auto quit = Gio::Menu::create();
    quit->append("Quit Halvorine Core", "app.quit");
    // Sections are separated by lines: the two separators of the menu.
    applicationMenu->append_section(reload);
    applicationMenu->append_section(login);
    applicationMenu->append_section(quit);

    auto mainMenu = Gio::Menu::create();
    // Everything hangs under one top-level "Halvorine Core" submenu, which the window shows
    // because createWindow turns on its menubar.
    mainMenu->append_submenu("Halvorine Core", applicationMenu);
    application_->set_menubar(mainMenu);
    // Only reload and quit get Control shortcuts; the two login items are reachable through the
    // menu alone.
    application_->set_accels_for_action("app.reload-core-interface", {"<Control>r"});
    application_->set_accels_for_action("app.quit", {"<Control>q"});
}

} // namespace halvorine
