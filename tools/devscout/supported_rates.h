#pragma once

#include <vector>

struct RateRange {
    double minimum;
    double maximum;
};

// The common rates a device supports, in this order; nothing else is ever reported.
inline constexpr long kCandidateRates[] = {44100,  48000,  88200,  96000,
                                           176400, 192000, 352800, 384000};

// Each candidate at most once, in candidate order, when some range holds it within 1 Hz.
std::vector<long> supportedRates(const std::vector<RateRange>& ranges);
