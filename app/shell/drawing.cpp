/*
 * Provides Cairo helpers for setting a colour and tracing a rounded rectangle, finds the desktop's
 * UI font family through GTK settings, and paints the core button from a CoreButtonLook.
 * drawCoreButton uses the other helpers in order. It fills and outlines the rounded body in the
 * colour for its state, then lays out the title with Pango and centres it in the given size. When
 * the button is focused, it strokes an inner accent ring last. Nothing is kept between calls; each
 * function draws only into the context it is handed.
 */
#include "shell/drawing.h"

#include <cmath>
#include <gtk/gtk.h>
#include <pango/pangocairo.h>

namespace halvorine {

void setColour(const Cairo::RefPtr<Cairo::Context>& cr, const Rgb& colour, double alpha) {
    cr->set_source_rgba(colour.red, colour.green, colour.blue, alpha);
}

void roundedRectangle(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double width,
                      double height, double radius) {
    // The radius is clamped to half the shorter side and never below zero, so the corner arcs
    // cannot overlap; width 40, height 10 and radius 8 give 5, which makes the short ends full
    // semicircles.
    radius = std::max(0.0, std::min({radius, width / 2, height / 2}));
    // Starting a new sub-path keeps Cairo from drawing a line from any current point to the first
    // arc.
    cr->begin_new_sub_path();
    // The corners are traced clockwise in Cairo's y-down space from the top-right, and close_path
    // joins the last arc back to the first.
    cr->arc(x + width - radius, y + radius, radius, -M_PI / 2, 0);
    cr->arc(x + width - radius, y + height - radius, radius, 0, M_PI / 2);
    cr->arc(x + radius, y + height - radius, radius, M_PI / 2, M_PI);
    cr->arc(x + radius, y + radius, radius, M_PI, 3 * M_PI / 2);
    cr->close_path();
}

Pango::FontDescription systemFont(double size, bool bold) {
    std::string family = "Sans";
    // The family stays "Sans" when there is no default settings object, no font name, or no family
    // in that name.
    if (GtkSettings* settings = gtk_settings_get_default()) {
        gchar* name = nullptr;
        g_object_get(settings, "gtk-font-name", &name, nullptr);
        if (name) {
            PangoFontDescription* desktop = pango_font_description_from_string(name);
            if (const char* f = pango_font_description_get_family(desktop))
                family = f;
            pango_font_description_free(desktop);
            g_free(name);
        }
    }
    Pango::FontDescription font;
    font.set_family(family);
    font.set_weight(bold ? Pango::Weight::BOLD : Pango::Weight::NORMAL);
    // An absolute size is given in Pango units, so 13 becomes 13 * PANGO_SCALE device units, with
    // no scaling for screen resolution.
    font.set_absolute_size(size * PANGO_SCALE);
    return font;
}

void drawCoreButton(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height,
                    const CoreButtonLook& look) {
    using namespace button_colours;
    // Cairo's y grows downward; every shape here is symmetric, so only the text cares.
    roundedRectangle(cr, 1, 1, width - 2, height - 2, 8);
    // "on" is tested before "pressed", so a button that is both on and pressed shows kOn.
    setColour(cr, look.on ? kOn : look.pressed ? kPressed : kNormal);
    // fill_preserve keeps the path, so the outline strokes exactly the filled shape.
    cr->fill_preserve();
    setColour(cr, kOutline);
    cr->set_line_width(1);
    cr->stroke();

    PangoLayout* layout = pango_cairo_create_layout(cr->cobj());
    const Pango::FontDescription font = look.font ? *look.font : systemFont(13, true);
    pango_layout_set_font_description(layout, font.gobj());
    pango_layout_set_text(layout, look.title.c_str(), int(look.title.size()));
    int textWidth = 0, textHeight = 0;
    pango_layout_get_pixel_size(layout, &textWidth, &textHeight);
    // The text is centred on its pixel extents; a width of 100 and a text width of 40 put x at 30.
    cr->move_to(width / 2 - textWidth / 2.0, height / 2 - textHeight / 2.0);
    setColour(cr, look.enabled ? kEnabledTitle : kDisabledTitle);
    pango_cairo_show_layout(cr->cobj(), layout);
    g_object_unref(layout);

    if (look.focused) {
        // The focus ring sits 2 points inside the outline with a smaller radius, so it follows the
        // outer curve.
        roundedRectangle(cr, 3, 3, width - 6, height - 6, 6);
        setColour(cr, palette::kAccent);
        cr->set_line_width(1.5);
        cr->stroke();
    }
}

} // namespace halvorine
