// Enabling and disabling the Core's start with the session, with scripts the tests write.
#include "connection_fixture.h"

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace fs = std::filesystem;

// Adds a resource directory under the fixture's home, exported through the environment, so the app
// finds scripts the test writes there.
class StartupFixture : public ConnectionFixture {
protected:
    void SetUp() override {
        // The base SetUp runs first because home comes from it; TearDown unsets the variable
        // before the base tears down.
        ConnectionFixture::SetUp();
        resources = home + "/resources";
        fs::create_directories(resources + "/Scripts");
        setenv("HALVORINE_RESOURCE_DIR", resources.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("HALVORINE_RESOURCE_DIR");
        ConnectionFixture::TearDown();
    }
    // Mode 0644 lets a test write a script that exists but cannot run.
    void writeScript(const std::string& name, const std::string& body, mode_t mode = 0755) {
        const std::string path = resources + "/Scripts/" + name;
        std::ofstream(path) << "#!/bin/bash\n" << body << "\n";
        chmod(path.c_str(), mode);
    }
    std::string resources;
};

TEST_F(StartupFixture, ASucceedingEnableProbesTheInstalledPortFourSecondsLater) {
    writeScript("enable-appliance.sh", "exit 0");
    app->baseURL = "http://127.0.0.1:18080";
    app->enableAppliance();
    EXPECT_EQ(message(), "Enabling local Core startup\u2026");
    ASSERT_TRUE(waitForMessage("Automatic Core startup enabled."));
    // Success leaves exactly one pending timer of 4000; advancing 3999 must not change the base
    // URL yet, and the last 1 switches it to port 8080.
    EXPECT_EQ(scheduler.pending(), (std::vector<unsigned long>{4000}));
    scheduler.advance(3999);
    EXPECT_EQ(app->baseURL, "http://127.0.0.1:18080");
    scheduler.advance(1);
    EXPECT_EQ(app->baseURL, "http://127.0.0.1:8080"); // the probe, also in development
}

TEST_F(StartupFixture, AFailingEnableSaysSoAndProbesNothing) {
    // The app must show the generic failure message and schedule no probe.
    writeScript("enable-appliance.sh", "echo 'no systemd user session' >&2; exit 1");
    app->enableAppliance();
    ASSERT_TRUE(waitForMessage("Automatic startup setup failed. See local diagnostics."));
    EXPECT_TRUE(scheduler.pending().empty());
}

TEST_F(StartupFixture, ATalkativeEnableStillCompletes) {
    // About 4 MB go to each of stdout and stderr before exit 0, and the enable must still report
    // success within the longer wait of 15000.
    writeScript("enable-appliance.sh",
                "head -c 4000000 /dev/zero; head -c 4000000 /dev/zero >&2; exit 0");
    app->enableAppliance();
    ASSERT_TRUE(waitForMessage("Automatic Core startup enabled.", 15000));
}

TEST_F(StartupFixture, AMissingOrNonExecutableScriptIsNotThere) {
    app->enableAppliance();
    EXPECT_EQ(message(), "Auto-start requires the self-contained installer build.");
    // A script without execute permission must give the same message as no script.
    writeScript("enable-appliance.sh", "exit 0", 0644);
    app->setMessage(std::string());
    app->enableAppliance();
    EXPECT_EQ(message(), "Auto-start requires the self-contained installer build.");
    // With no disable script, disable shows no confirmation alert.
    app->disableAppliance();
    EXPECT_TRUE(alerts.shown.empty()) << "no disable script: no alert";
}

TEST_F(StartupFixture, DisableAsksFirstAndCancelStartsNothing) {
    const std::string ran = home + "/disable-ran";
    writeScript("disable-appliance.sh", "touch '" + ran + "'");
    app->disableAppliance();
    ASSERT_EQ(alerts.shown.size(), 1u);
    const auto& alert = alerts.shown.front().alert;
    EXPECT_EQ(alert.message, "Disable automatic Core startup?");
    EXPECT_EQ(alert.buttons, (std::vector<std::string>{"Disable startup", "Cancel"}));
    // Button index 1 is Cancel; after settling for 300 the script must not have run.
    alerts.answer(1);
    settle(300);
    EXPECT_FALSE(fs::exists(ran));

    app->disableAppliance();
    // Index 0 confirms, and the script's file appears once it has run.
    alerts.answer(0);
    EXPECT_TRUE(iterateUntil([&] { return fs::exists(ran); }));
    EXPECT_FALSE(app->authenticated); // no state changes
}

TEST_F(StartupFixture, TheSidebarButtonAndTheMenuReachTheActions) {
    // The sidebar button and the application actions enable-appliance and disable-appliance must
    // give the same message and alert as calling the methods directly.
    app->autoStartButton->activate();
    ASSERT_TRUE(waitForMessage("Auto-start requires the self-contained installer build."));
    app->setMessage(std::string());
    application->activate_action("enable-appliance");
    EXPECT_EQ(message(), "Auto-start requires the self-contained installer build.");
    writeScript("disable-appliance.sh", "exit 0");
    application->activate_action("disable-appliance");
    EXPECT_EQ(alerts.shown.size(), 1u);
}
