/*
 * Rules for probing the Core: what an auth-state reply means, how long to wait before a retry, and
 * which port to probe.
 */
#include "core/probe_rules.h"

#include "core/json_values.h"

namespace halvorine {

ProbeOutcome probeOutcome(const std::optional<boost::json::value>& reply, long status) {
    if (status != 200 || !reply || !reply->is_object())
        return ProbeOutcome::NotAnswering;
    // "configured" goes through truthValue, so a missing key, false or "no" all offer setup.
    return truthValue(reply->as_object(), "configured") ? ProbeOutcome::SignIn
                                                        : ProbeOutcome::OfferSetup;
}

unsigned retryDelayMs(long n) {
    return n < 20 ? 6000 : 18000;
}

int portOfBaseURL(const std::string& baseURL) {
    const std::string suffix = ":8080";
    bool installed = baseURL.size() >= suffix.size() &&
                     baseURL.compare(baseURL.size() - suffix.size(), suffix.size(), suffix) == 0;
    return installed ? 8080 : 18080;
}

} // namespace halvorine
