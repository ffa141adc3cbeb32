/*
 * Implements the custom-drawn CoreButton and the factories for labels and buttons. CoreButton
 * keeps its title, font and on state itself. It combines them with the widget's pressed, sensitive
 * and visible-focus state into a CoreButtonLook and paints that with drawCoreButton on each
 * snapshot. Every setter and every state-flag change queues a redraw. installControlStyles adds
 * its stylesheet to the default display, which blanks the toolkit's own button look for the
 * "core-button" class and whitens widgets marked "light-appearance".
 */
#include "shell/controls.h"

#include <gtk/gtk.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/snapshot.h>
#include <gtkmm/stylecontext.h>
#include <pangomm/attrlist.h>

namespace halvorine {
namespace {

void applyLabelLook(Gtk::Label& label, const Pango::FontDescription& font, const Rgb& colour) {
    Pango::AttrList attributes;
    auto fontAttribute = Pango::Attribute::create_attr_font_desc(font);
    attributes.insert(fontAttribute);
    // Pango colour channels are 16-bit, so each 0–1 component is scaled by 65535: a red of 0.22
    // becomes 14417 after truncation.
    auto foreground = Pango::Attribute::create_attr_foreground(
        guint16(colour.red * 65535), guint16(colour.green * 65535), guint16(colour.blue * 65535));
    attributes.insert(foreground);
    label.set_attributes(attributes);
}

} // namespace

CoreButton::CoreButton() : Glib::ObjectBase("HalvorineCoreButton") {
    add_css_class("core-button");
    set_focus_on_click(false);
    // look() reads the pressed and focus flags, which change without any setter, so every state
    // change must also trigger a redraw.
    signal_state_flags_changed().connect([this](Gtk::StateFlags) { queue_draw(); });
}

void CoreButton::setTitle(const std::string& title) {
    title_ = title;
    // The toolkit's label child is never drawn; it carries the title to assistive technology.
    set_label(title);
    queue_draw();
}

void CoreButton::setFont(std::optional<Pango::FontDescription> font) {
    font_ = std::move(font);
    queue_draw();
}

void CoreButton::setOn(bool on) {
    on_ = on;
    queue_draw();
}

CoreButtonLook CoreButton::look() const {
    const auto flags = get_state_flags();
    // The focus ring counts only when the button has focus and the toolkit marks that focus as
    // visible.
    return {on_,
            (flags & Gtk::StateFlags::ACTIVE) == Gtk::StateFlags::ACTIVE,
            is_sensitive(),
            has_focus() &&
                (flags & Gtk::StateFlags::FOCUS_VISIBLE) == Gtk::StateFlags::FOCUS_VISIBLE,
            title_,
            font_};
}

void CoreButton::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    // The base Button's snapshot is never called, so drawCoreButton alone paints the whole
    // allocation.
    auto cr = snapshot->append_cairo(Gdk::Rectangle(0, 0, get_width(), get_height()));
    drawCoreButton(cr, get_width(), get_height(), look());
}

Gtk::Label* Text(const std::string& text, bool bold, double size, const Rgb& colour) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_selectable(false);
    // Together with single-line mode, an overlong text ends in an ellipsis inside its fixed frame.
    label->set_ellipsize(Pango::EllipsizeMode::END);
    label->set_single_line_mode(true);
    label->set_xalign(0);
    label->set_yalign(0);
    applyLabelLook(*label, systemFont(size, bold), colour);
    return label;
}

CoreButton* Button(const std::string& title, std::function<void(CoreButton&)> action) {
    auto* button = Gtk::make_managed<CoreButton>();
    button->setTitle(title);
    button->setFont(systemFont(13, true));
    // The action receives the button itself, so one handler can serve several buttons and tell
    // them apart by tag.
    button->signal_clicked().connect([button, action] { action(*button); });
    return button;
}

void installControlStyles() {
    auto css = Gtk::CssProvider::create();
    css->load_from_data(R"(
        .core-button { background: none; border: none; box-shadow: none; outline: none;
                       padding: 0; margin: 0; min-width: 0; min-height: 0; }
        .light-appearance { background: #ffffff; color: #1c1c1e; }
        .light-appearance text { background: #ffffff; color: #1c1c1e; }
        .light-appearance button, .light-appearance popover contents { background: #ffffff;
                                                                        color: #1c1c1e; }
    )");
    // Application priority ranks above the theme, so these rules override the default look.
    Gtk::StyleContext::add_provider_for_display(Gdk::Display::get_default(), css,
                                                GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

} // namespace halvorine
