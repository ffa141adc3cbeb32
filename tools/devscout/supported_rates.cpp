/*
 * Keeps the fixed candidate rates that lie within 1 Hz of any range; for example, range 1 to 48000
 * gives 44100 and 48000.
 */
#include "supported_rates.h"

std::vector<long> supportedRates(const std::vector<RateRange>& ranges) {
    std::vector<long> rates;
    for (long candidate : kCandidateRates) {
        const double rate = double(candidate);
        for (const auto& range : ranges) {
            if (range.minimum - 1.0 <= rate && rate <= range.maximum + 1.0) {
                rates.push_back(candidate);
                break;
            }
        }
    }
    return rates;
}
