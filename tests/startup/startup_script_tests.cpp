// The start-up scripts, with systemctl replaced by a fake that records what it is asked.
#include "support/child_process.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>

namespace fs = std::filesystem;
using testing_support::runChild;

namespace {

std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The temporary stream is flushed and closed at the end of its statement, so the file is complete
// before chmod makes it runnable.
void writeExecutable(const fs::path& path, const std::string& body) {
    std::ofstream(path) << "#!/bin/bash\n" << body << "\n";
    chmod(path.c_str(), 0755);
}

class ScriptFixture : public ::testing::Test {
protected:
    // Each test gets a tree in the temp directory named by process id, holding copies of both
    // scripts and two executables that only sleep, which appliance.conf names as the service
    // programs.
    void SetUp() override {
        root = fs::temp_directory_path() / ("scripts-" + std::to_string(getpid()));
        fs::create_directories(root / "bin");
        fs::create_directories(root / "share/Scripts");
        fs::create_directories(root / "config");
        for (const char* script : {"enable-appliance.sh", "disable-appliance.sh"})
            fs::copy_file(fs::path(SCRIPTS_DIR) / script, root / "share/Scripts" / script);
        writeExecutable(root / "bin/core-service", "sleep 1");
        writeExecutable(root / "bin/audio-agent", "sleep 1");
        std::ofstream(root / "share/Scripts/appliance.conf")
            << "CORE_SERVICE_EXECUTABLE=" << (root / "bin/core-service").string() << "\n"
            << "AUDIO_AGENT_EXECUTABLE=" << (root / "bin/audio-agent").string() << "\n";
        fakeSystemctl("");
    }
    void TearDown() override { fs::remove_all(root); }
    // failOn: a systemctl verb that fails.
    void fakeSystemctl(const std::string& failOn) {
        // The generated systemctl appends its arguments as one line to systemctl.log and exits 0,
        // or exits 1 when they contain failOn; with failOn "restart", any restart call fails.
        writeExecutable(
            root / "fake/systemctl",
            "echo \"$*\" >> '" + (root / "systemctl.log").string() + "'\n" +
                (failOn.empty() ? "" : "case \"$*\" in *" + failOn + "*) exit 1;; esac\n") +
                "exit 0");
    }
    testing_support::ChildResult run(const char* script) {
        // PATH puts root/fake first so the scripts find the recording systemctl, and
        // XDG_CONFIG_HOME sends user units into root/config, where units() looks.
        return runChild({"/bin/bash", (root / "share/Scripts" / script).string()}, "/dev/null",
                        {{"PATH", (root / "fake").string() + ":/usr/bin:/bin"},
                         {"XDG_CONFIG_HOME", (root / "config").string()}});
    }
    fs::path units() const { return root / "config/systemd/user"; }
    fs::path root;
};

} // namespace

TEST_F(ScriptFixture, EnableWritesTheUnitsAndStartsThemTwiceOver) {
    // The directory first on PATH must exist before the recording systemctl is written into it.
    fs::create_directories(root / "fake");
    fakeSystemctl("");
    // Running enable twice shows a second run over existing units still succeeds.
    for (int i = 0; i < 2; ++i) {
        auto result = run("enable-appliance.sh");
        ASSERT_EQ(result.status, 0) << result.err;
    }
    const std::string core = readFile(units() / "halvorine-core.service");
    // ExecStart must hold the configured core path in double quotes.
    EXPECT_NE(core.find("ExecStart=\"" + (root / "bin/core-service").string() + "\""),
              std::string::npos)
        << core;
    EXPECT_NE(readFile(units() / "halvorine-audio-agent.service").find("audio-agent"),
              std::string::npos);
    const std::string log = readFile(root / "systemctl.log");
    EXPECT_NE(log.find("--user daemon-reload"), std::string::npos) << log;
    EXPECT_NE(log.find("--user enable halvorine-core.service halvorine-audio-agent.service"),
              std::string::npos);
    EXPECT_NE(log.find("--user restart halvorine-core.service halvorine-audio-agent.service"),
              std::string::npos);
}

TEST_F(ScriptFixture, EnableFailsWithAOneLineReason) {
    fs::create_directories(root / "fake");
    // Only restart fails, so the script must exit nonzero with exactly one stderr line naming the
    // failed start.
    fakeSystemctl("restart");
    auto failedStart = run("enable-appliance.sh");
    EXPECT_NE(failedStart.status, 0);
    EXPECT_NE(failedStart.err.find("failed to start"), std::string::npos) << failedStart.err;
    EXPECT_EQ(std::count(failedStart.err.begin(), failedStart.err.end(), '\n'), 1);

    // A failing show-environment must be reported as no systemd user session.
    fakeSystemctl("show-environment");
    auto noSession = run("enable-appliance.sh");
    EXPECT_NE(noSession.status, 0);
    EXPECT_NE(noSession.err.find("no systemd user session"), std::string::npos);

    fakeSystemctl("");
    // With the agent executable gone, enable must fail and report it as not installed.
    fs::remove(root / "bin/audio-agent");
    auto missing = run("enable-appliance.sh");
    EXPECT_NE(missing.status, 0);
    EXPECT_NE(missing.err.find("audio agent is not installed"), std::string::npos);
}

TEST_F(ScriptFixture, DisableStopsDisablesAndRemovesTwiceOver) {
    fs::create_directories(root / "fake");
    fakeSystemctl("");
    ASSERT_EQ(run("enable-appliance.sh").status, 0);
    // A directory in the config home that is not a unit must survive disable.
    fs::create_directories(root / "config/halvorine-music"); // the user's data stays
    // The second run, with the units already gone, must still exit 0.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(run("disable-appliance.sh").status, 0);
    EXPECT_FALSE(fs::exists(units() / "halvorine-core.service"));
    EXPECT_FALSE(fs::exists(units() / "halvorine-audio-agent.service"));
    EXPECT_TRUE(fs::exists(root / "config/halvorine-music"));
    EXPECT_NE(
        readFile(root / "systemctl.log")
            .find("--user disable --now halvorine-core.service halvorine-audio-agent.service"),
        std::string::npos);
}

TEST(StartupScripts, PassShellcheck) {
    auto result = runChild(
        {"shellcheck", SCRIPTS_DIR "/enable-appliance.sh", SCRIPTS_DIR "/disable-appliance.sh"});
    // Shellcheck's findings go to stdout, which is shown on failure.
    EXPECT_EQ(result.status, 0) << result.out;
}
