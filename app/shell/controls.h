// The window's labels and custom-drawn buttons, and the factories that make them.
#pragma once

#include "shell/drawing.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <optional>
#include <string>

namespace halvorine {

// A push button that draws itself in the app's palette. It stays a real button: Space and Enter
// activate it and its title is its accessible name. Clicking does not take keyboard focus.
class CoreButton : public Gtk::Button {
public:
    CoreButton();

    void setTitle(const std::string& title);
    const std::string& title() const { return title_; }
    void setFont(std::optional<Pango::FontDescription> font);
    // The on/off state (a section button is on while its section shows).
    void setOn(bool on);
    bool isOn() const { return on_; }
    void setTag(int tag) { tag_ = tag; }
    int tag() const { return tag_; }

    CoreButtonLook look() const;

protected:
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
    std::string title_;
    std::optional<Pango::FontDescription> font_;
    bool on_ = false;
    int tag_ = 0;
};

// A label: not editable or selectable, in the system font, cut off with an ellipsis; white unless
// told otherwise.
Gtk::Label* Text(const std::string& text, bool bold, double size,
                 const Rgb& colour = palette::kWhite);

// A CoreButton with the title, bold 13 pt, activating `action`.
CoreButton* Button(const std::string& title, std::function<void(CoreButton&)> action);

// Installs the stylesheet that strips the toolkit's own look from the custom controls.
void installControlStyles();

} // namespace halvorine
