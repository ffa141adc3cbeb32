// What a probe's answer means, and when the next probe goes out.
#pragma once

#include <boost/json.hpp>
#include <optional>
#include <string>

namespace halvorine {

enum class ProbeOutcome { SignIn, OfferSetup, NotAnswering };

ProbeOutcome probeOutcome(const std::optional<boost::json::value>& reply, long status);

// The delay before retry number n (counted from 0 over the process's life).
unsigned retryDelayMs(long n);

// The port a retry or a reload probes: 8080 when the base URL names it, else 18080.
int portOfBaseURL(const std::string& baseURL);

} // namespace halvorine
