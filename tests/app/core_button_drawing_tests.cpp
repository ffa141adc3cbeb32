// CoreButton's drawing, rendered offscreen.
#include "shell/drawing.h"

#include <cairomm/surface.h>
#include <gtest/gtest.h>

using namespace halvorine;

namespace {

// Channels run from 0 to 1, as read from the surface bytes.
struct Pixel {
    double r, g, b;
};

// Drawn at twice the size, as on a high-density screen, so that the one-point outline covers
// whole pixels; at() takes those pixels.
class Canvas {
public:
    // The surface is 2*width by 2*height pixels. It is painted black before the button is drawn,
    // and scale(2, 2) makes the drawing's points fill the doubled surface.
    Canvas(const CoreButtonLook& look, int width = 120, int height = 40)
        : surface_(
              Cairo::ImageSurface::create(Cairo::Surface::Format::ARGB32, 2 * width, 2 * height)) {
        auto cr = Cairo::Context::create(surface_);
        cr->set_source_rgb(0, 0, 0);
        cr->paint();
        cr->scale(2, 2);
        drawCoreButton(cr, width, height, look);
        surface_->flush();
    }
    Pixel at(int x, int y) const {
        // Cairo stores an ARGB32 pixel as a native-endian 32-bit word, so on a little-endian
        // machine the bytes run blue, green, red, alpha, which is the order read here. Rows are
        // stride bytes apart, which can be more than 4 × width.
        const unsigned char* p = surface_->get_data() + y * surface_->get_stride() + x * 4;
        return {p[2] / 255.0, p[1] / 255.0, p[0] / 255.0};
    }
    // Pixels within tolerance of a colour, over the whole canvas.
    int count(const Rgb& colour, double tolerance = 0.03) const {
        // Each pixel adds 1 only when all three channels are within tolerance; the loop covers the
        // doubled surface.
        int n = 0;
        for (int y = 0; y < surface_->get_height(); ++y)
            for (int x = 0; x < surface_->get_width(); ++x) {
                Pixel p = at(x, y);
                n += std::abs(p.r - colour.red) < tolerance &&
                     std::abs(p.g - colour.green) < tolerance &&
                     std::abs(p.b - colour.blue) < tolerance;
            }
        return n;
    }

private:
    Cairo::RefPtr<Cairo::ImageSurface> surface_;
};

// SCOPED_TRACE tags any failing channel with what, since one test checks several spots.
void expectColour(const Pixel& p, const Rgb& c, const char* what) {
    SCOPED_TRACE(what);
    EXPECT_NEAR(p.r, c.red, 0.01);
    EXPECT_NEAR(p.g, c.green, 0.01);
    EXPECT_NEAR(p.b, c.blue, 0.01);
}

} // namespace

TEST(CoreButtonDrawing, FillFollowsTheStateAndTheOutlineIsAlwaysThere) {
    using namespace button_colours;
    struct Case {
        bool on, pressed;
        Rgb fill;
    } cases[] = {
        {true, false, kOn}, {true, true, kOn}, {false, true, kPressed}, {false, false, kNormal}};
    for (const auto& c : cases) {
        Canvas canvas({c.on, c.pressed, true, false, "Play", std::nullopt});
        // Points are surface pixels: (20, 40) is point (10, 20), inside the fill, and (120, 2) is
        // point (60, 1), on the outline one point below the top edge.
        expectColour(canvas.at(20, 40), c.fill, "fill");
        expectColour(canvas.at(120, 2), kOutline, "outline, 1 point in");
    }
    Canvas disabled({false, false, false, false, "Play", std::nullopt});
    expectColour(disabled.at(20, 40), kNormal, "a disabled button keeps its fill");
}

TEST(CoreButtonDrawing, TheTitleIsWhiteOrGreyWhenDisabled) {
    using namespace button_colours;
    Canvas enabled({false, false, true, false, "WWWW", std::nullopt});
    Canvas disabled({false, false, false, false, "WWWW", std::nullopt});
    // Counting matching pixels checks the title's colour without knowing where the glyphs land;
    // the grey is matched with the tighter 0.02 tolerance.
    EXPECT_GT(enabled.count(kEnabledTitle), 20);
    EXPECT_EQ(enabled.count(kDisabledTitle, 0.02), 0);
    EXPECT_GT(disabled.count(kDisabledTitle, 0.02), 20);
    EXPECT_EQ(disabled.count(kEnabledTitle), 0);
}

TEST(CoreButtonDrawing, TheFocusRingIsDrawnOnlyWhileFocused) {
    Canvas focused({false, false, true, true, "Play", std::nullopt});
    Canvas unfocused({false, false, true, false, "Play", std::nullopt});
    // (120, 6) is point (60, 3), which shows the accent only when the fourth field is true.
    expectColour(focused.at(120, 6), palette::kAccent, "ring, 3 points in");
    expectColour(unfocused.at(120, 6), button_colours::kNormal, "no ring");
}

TEST(CoreButtonDrawing, NoTitleOrNoFontStillDraws) {
    // An empty title still gets its fill and ring.
    Canvas untitled({false, false, true, true, "", std::nullopt});
    expectColour(untitled.at(120, 40), button_colours::kNormal, "fill");
    expectColour(untitled.at(120, 6), palette::kAccent, "ring");
    Canvas defaultFont({false, false, true, false, "Title", std::nullopt});
    // With the last field std::nullopt, more than 10 title-coloured pixels must still appear.
    EXPECT_GT(defaultFont.count(button_colours::kEnabledTitle), 10);
}
