#pragma once

#include <array>

namespace halvorine {

// The sidebar's sections by tag; the titles serve as section titles too.
inline constexpr std::array<const char*, 6> kSectionTitles{
    "Your Music", "Now Playing", "Radio & Podcasts", "Audiobooks", "Import / Export", "Settings"};

} // namespace halvorine
