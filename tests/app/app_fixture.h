#pragma once

#include "shell/core_app.h"
#include "support/app_fakes.h"
#include "support/manual_scheduler.h"

#include <gtest/gtest.h>
#include <memory>

// A real CoreApp on the test display: the application registered, start-up run, the window
// mapped and laid out.
class AppFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // What SetUp runs once the app exists: start-up up to the probe (StartUpFixture: all of it).
    virtual void launch() { app->buildMainWindow(); }

    // Runs the main loop until condition holds or timeoutMs passes; returns the condition.
    static bool iterateUntil(const std::function<bool()>& condition, int timeoutMs = 5000);
    // Runs the main loop for a while (redraws, allocations).
    static void settle(int ms = 100);

    // A widget's frame in the content view's bottom-left coordinates, as allocated on screen.
    halvorine::Frame frameOnScreen(Gtk::Widget& widget) const;
    halvorine::Size contentSize() const;

    // The status line's text: the last message.
    std::string message() const { return app->status->get_text(); }
    bool waitForMessage(const std::string& text, int timeoutMs = 5000) {
        return iterateUntil([&] { return message() == text; }, timeoutMs);
    }

    testing_support::ManualScheduler scheduler;
    testing_support::RecordingAlerts alerts;
    testing_support::MemorySecretStore secrets;
    testing_support::RecordingUriOpener uris;
    Glib::RefPtr<Gtk::Application> application;
    std::unique_ptr<halvorine::CoreApp> app;
};

// The whole start-up, the first probe of the development port included.
class StartUpFixture : public AppFixture {
protected:
    void launch() override { app->applicationDidFinishLaunching(); }
};
