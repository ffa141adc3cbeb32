#pragma once

#include "shell/core_app.h"
#include "support/manual_scheduler.h"

#include <gtest/gtest.h>
#include <memory>

// A real CoreApp on the test display: the application registered, start-up run, the window
// mapped and laid out.
class AppFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs the main loop until condition holds or timeoutMs passes; returns the condition.
    static bool iterateUntil(const std::function<bool()>& condition, int timeoutMs = 5000);
    // Runs the main loop for a while (redraws, allocations).
    static void settle(int ms = 100);

    // A widget's frame in the content view's bottom-left coordinates, as allocated on screen.
    halvorine::Frame frameOnScreen(Gtk::Widget& widget) const;
    halvorine::Size contentSize() const;

    testing_support::ManualScheduler scheduler;
    Glib::RefPtr<Gtk::Application> application;
    std::unique_ptr<halvorine::CoreApp> app;
};
