// Alerts as GTK message dialogs, modal on the main window.
#pragma once

#include "core/alert_presenter.h"

#include <gtkmm/window.h>

namespace halvorine {

class GtkAlertPresenter final : public AlertPresenter {
public:
    // parent gives the window the dialogs are modal on (it may not exist yet when built).
    explicit GtkAlertPresenter(std::function<Gtk::Window*()> parent) : parent_(std::move(parent)) {}
    void present(const Alert& alert, std::function<void(const AlertAnswer&)> answered) override;
    void chooseSaveDestination(const std::string& proposedName,
                               std::function<void(std::optional<std::string>)> chosen) override;

private:
    std::function<Gtk::Window*()> parent_;
};

} // namespace halvorine
