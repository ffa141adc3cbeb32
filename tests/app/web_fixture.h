#pragma once

#include "connection_fixture.h"

#include <webkit/webkit.h>

// The app signed in through the real flow, its web interface loaded from the stand-in.
class WebFixture : public ConnectionFixture {
protected:
    void SetUp() override;

    // Signs in against the stand-in and waits for the interface's first page to report.
    void signInAndLoad(std::vector<std::string> standinArgs = {});
    // The pages' reports so far, and waiting for the nth one.
    boost::json::array reports() const { return core->reports(); }
    boost::json::object waitForReport(size_t count, int timeoutMs = 10000);
    bool waitForTitle(const std::string& title, int timeoutMs = 10000);
    std::string currentAddress() const;

    // Runs JavaScript in the page; the result as text.
    std::string evaluate(const std::string& script);
    // Clicks an element of the page with the real pointer, as a user would.
    void click(const std::string& elementId);
};
