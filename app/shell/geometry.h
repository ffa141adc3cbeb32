// Frames in points with the origin at the bottom-left and y upward, the rules by which they
// follow their container's size, and the window's size rule. No toolkit here.
#pragma once

#include <cstdint>

namespace halvorine {

struct Size {
    double width = 0;
    double height = 0;
    bool operator==(const Size&) const = default;
};

struct Frame {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool operator==(const Frame&) const = default;
};

// Which parts of a frame absorb a change of the container's size, as autoresizing masks do.
// "Min" is the margin on the origin side (left, bottom), "Max" the far side (right, top).
enum Resizing : uint8_t {
    kFixed = 0,
    kMinXMargin = 1 << 0,
    kWidthSizable = 1 << 1,
    kMaxXMargin = 1 << 2,
    kMinYMargin = 1 << 3,
    kHeightSizable = 1 << 4,
    kMaxYMargin = 1 << 5,
};

// The resizing words the window's layout is written in.
inline constexpr uint8_t kFills = kWidthSizable | kHeightSizable;
inline constexpr uint8_t kTall = kHeightSizable;
inline constexpr uint8_t kTop = kMinYMargin;
inline constexpr uint8_t kTopRight = kMinXMargin | kMinYMargin;
inline constexpr uint8_t kWide = kWidthSizable;
inline constexpr uint8_t kWideTop = kWidthSizable | kMinYMargin;
inline constexpr uint8_t kWideMiddle = kWidthSizable | kMinYMargin | kMaxYMargin;
inline constexpr uint8_t kCentred = kMinXMargin | kMaxXMargin | kMinYMargin | kMaxYMargin;

// The frame after the container went from oldSize to newSize: on each axis the change is shared
// among the flexible parts (margins and size) in proportion to their lengths, or equally when
// those lengths add up to nothing. Sizes never go below zero.
Frame autoresized(const Frame& frame, uint8_t resizing, const Size& oldSize, const Size& newSize);

// The content size for a screen's visible area (0 × 0 when there is no screen).
Size contentSizeFor(const Size& visible);

// Converts a bottom-left frame to a top-left y for a container of the given height.
inline double topLeftY(const Frame& frame, double containerHeight) {
    return containerHeight - frame.y - frame.height;
}

struct Rgb {
    double red, green, blue;
};

namespace palette {
inline constexpr Rgb kBackground{0.055, 0.047, 0.078};
inline constexpr Rgb kSurface{0.105, 0.086, 0.145};
inline constexpr Rgb kAccent{0.64, 0.37, 0.96};
inline constexpr Rgb kOutputBackdrop{0.94, 0.92, 0.98};
inline constexpr Rgb kWhite{1, 1, 1};
inline constexpr Rgb kLightGray{2.0 / 3, 2.0 / 3, 2.0 / 3};
} // namespace palette

} // namespace halvorine
