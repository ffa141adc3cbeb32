// Cairo drawing shared by the custom controls, and the one custom-drawn button's look as a
// function of its state, so it can be rendered and checked without a display.
#pragma once

#include "shell/geometry.h"

#include <cairomm/context.h>
#include <optional>
#include <pangomm/fontdescription.h>
#include <string>

namespace halvorine {

void setColour(const Cairo::RefPtr<Cairo::Context>& cr, const Rgb& colour, double alpha = 1.0);
void roundedRectangle(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double width,
                      double height, double radius);

// The desktop's UI font family at an absolute size in points (1 point = 1 logical pixel, the
// size the layout's frames are measured in).
Pango::FontDescription systemFont(double size, bool bold);

struct CoreButtonLook {
    bool on = false;
    bool pressed = false;
    bool enabled = true;
    bool focused = false;
    std::string title;
    std::optional<Pango::FontDescription> font; // none: bold 13 pt
};

namespace button_colours {
inline constexpr Rgb kOn{0.38, 0.22, 0.57};
inline constexpr Rgb kPressed{0.32, 0.23, 0.46};
inline constexpr Rgb kNormal{0.20, 0.16, 0.29};
inline constexpr Rgb kOutline{0.47, 0.34, 0.62};
inline constexpr Rgb kEnabledTitle{1, 1, 1};
inline constexpr Rgb kDisabledTitle{0.7, 0.7, 0.7};
} // namespace button_colours

void drawCoreButton(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height,
                    const CoreButtonLook& look);

} // namespace halvorine
