// Finding the Core service, and the way forward once it answers.
#include "core/probe_rules.h"
#include "shell/core_app.h"

namespace halvorine {

void CoreApp::probeWithPort(int port, bool tryFallback) {
    // baseURL is replaced before the request, so a later retry takes its port from the last port
    // tried.
    baseURL = "http://127.0.0.1:" + std::to_string(port);
    request("/api/v1/auth/state", std::nullopt, std::nullopt, false,
            [this, tryFallback](JsonReply answer) {
                // A non-200 status or a reply that is not an object counts as NotAnswering and
                // falls through to the fallback or retry below.
                switch (probeOutcome(answer.reply, answer.status)) {
                case ProbeOutcome::SignIn:
                    autoAuthenticate();
                    return;
                case ProbeOutcome::OfferSetup:
                    setMessage(std::string("First-time Core setup required."));
                    showFirstRunSetup();
                    return;
                case ProbeOutcome::NotAnswering:
                    break;
                }
                // Only the first probe falls back; 18080 is tried with tryFallback false, so the
                // chain stops there.
                if (tryFallback) {
                    probeWithPort(18080, false);
                    return;
                }
                setMessage(std::string("Waiting for local Core service\u2026"));
                if (!authenticated)
                    scheduleProbeRetry();
            });
}

void CoreApp::scheduleProbeRetry() {
    // The count grows for the process's life: after 20 retries every delay grows from 6000 to
    // 18000 ms.
    const long n = probeCount++;
    services_.scheduler.after(retryDelayMs(n), [this] {
        // Checked again when the timer fires, since sign-in may have finished during the delay.
        if (!authenticated)
            probeWithPort(portOfBaseURL(baseURL), false);
    });
}

} // namespace halvorine
