/*
 * Shows alerts and save pickers as heap-allocated GTK dialogs. Each one is made transient for
 * whatever window parent_ returns at the time of the call, and it reports through a callback. Each
 * response handler reads the answer from the widgets, hides the dialog and schedules its deletion
 * on the idle loop. Only after that does it call the caller's callback, so the callback never runs
 * on a dialog that has been deleted.
 */
#include "shell/gtk_alert_presenter.h"

#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/entry.h>
#include <gtkmm/filechooserdialog.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/passwordentry.h>

namespace halvorine {

void GtkAlertPresenter::present(const Alert& alert,
                                std::function<void(const AlertAnswer&)> answered) {
    auto* dialog = new Gtk::MessageDialog(alert.message, false, Gtk::MessageType::QUESTION,
                                          Gtk::ButtonsType::NONE, true);
    // parent_ can return null before the main window exists; the dialog then opens without a
    // transient parent.
    if (Gtk::Window* parent = parent_())
        dialog->set_transient_for(*parent);
    dialog->set_title(alert.message); // what a window list (and xdotool) shows
    dialog->set_secondary_text(alert.informativeText);
    for (size_t i = 0; i < alert.buttons.size(); ++i)
        dialog->add_button(alert.buttons[i], int(i));
    dialog->set_default_response(0);

    Gtk::Entry* username = nullptr;
    Gtk::PasswordEntry* password = nullptr;
    if (alert.loginFields) {
        // The accessory: 300 × 68, the username field on top, the masked password below.
        auto* fields = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 14);
        fields->set_size_request(300, 68);
        fields->set_halign(Gtk::Align::CENTER);
        username = Gtk::make_managed<Gtk::Entry>();
        username->set_placeholder_text(alert.loginFields->usernamePlaceholder);
        username->set_size_request(300, 27);
        username->set_activates_default(true);
        password = Gtk::make_managed<Gtk::PasswordEntry>();
        // The placeholder and activates-default are set as GObject properties. Enter in either
        // field then triggers the default response, which is button 0.
        g_object_set(password->gobj(), "placeholder-text",
                     alert.loginFields->passwordPlaceholder.c_str(), "activates-default", TRUE,
                     nullptr);
        password->set_size_request(300, 27);
        fields->append(*username);
        fields->append(*password);
        dialog->get_message_area()->append(*fields);
    }

    // The entries are managed children of the dialog, and they are read here before the dialog is
    // hidden and deleted.
    dialog->signal_response().connect([dialog, username, password, answered](int response) {
        AlertAnswer answer;
        // Negative GTK responses, such as closing the window, become -1.
        answer.button = response >= 0 ? response : -1;
        if (username)
            answer.username = username->get_text();
        if (password)
            answer.password = password->get_text();
        dialog->hide();
        // Deleted from the main loop, not from inside its own signal.
        Glib::signal_idle().connect_once([dialog] { delete dialog; });
        answered(answer);
    });
    dialog->present();
    // Focus goes to the username field only after present, so it lands there rather than on a
    // button.
    if (username)
        username->grab_focus();
}

void GtkAlertPresenter::chooseSaveDestination(
    const std::string& proposedName, std::function<void(std::optional<std::string>)> chosen) {
    auto* dialog = new Gtk::FileChooserDialog("Save", Gtk::FileChooser::Action::SAVE, true);
    if (Gtk::Window* parent = parent_())
        dialog->set_transient_for(*parent);
    dialog->set_modal(true);
    dialog->add_button("Cancel", Gtk::ResponseType::CANCEL);
    dialog->add_button("Save", Gtk::ResponseType::ACCEPT);
    dialog->set_default_response(Gtk::ResponseType::ACCEPT);
    dialog->set_current_name(proposedName);
    dialog->signal_response().connect([dialog, chosen](int response) {
        std::optional<std::string> path;
        // A path is produced only for ACCEPT with a file chosen; cancelling or closing gives
        // nullopt.
        if (response == Gtk::ResponseType::ACCEPT)
            if (auto file = dialog->get_file())
                path = file->get_path();
        dialog->hide();
        Glib::signal_idle().connect_once([dialog] { delete dialog; });
        chosen(path);
    });
    dialog->present();
}

} // namespace halvorine
