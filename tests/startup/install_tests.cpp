// `cmake --install` into a temporary prefix: the files land where the desktop looks, the
// validators accept them, and the installed app is the installed runtime (Core on 8080).
#include "support/child_process.h"
#include "support/standin_process.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using testing_support::runChild;

TEST(Install, PutsTheInstalledRuntimeWhereTheDesktopLooks) {
    // The process id keeps this prefix apart from other runs.
    const fs::path prefix = fs::temp_directory_path() / ("prefix-" + std::to_string(getpid()));
    auto installed = runChild({"cmake", "--install", BUILD_DIR, "--prefix", prefix.string()});
    ASSERT_EQ(installed.status, 0) << installed.out << installed.err;
    // Each path must exist under the prefix; a missing one is named in the failure.
    for (const char* file : {"bin/halvorine-core", "bin/devscout", "bin/pcmrelay",
                             "share/halvorine-core/runtime-version.txt",
                             "share/halvorine-core/Scripts/enable-appliance.sh",
                             "share/halvorine-core/Scripts/disable-appliance.sh",
                             "share/halvorine-core/Scripts/appliance.conf",
                             "share/applications/org.halvorine.Core.desktop",
                             "share/icons/hicolor/scalable/apps/org.halvorine.Core.svg",
                             "share/metainfo/org.halvorine.Core.metainfo.xml"})
        EXPECT_TRUE(fs::exists(prefix / file)) << file;
    EXPECT_EQ(access((prefix / "share/halvorine-core/Scripts/enable-appliance.sh").c_str(), X_OK),
              0);

    // desktop-file-validate and appstreamcli must both accept the installed files, and --no-net
    // keeps the second check offline.
    auto desktop = runChild({"desktop-file-validate",
                             (prefix / "share/applications/org.halvorine.Core.desktop").string()});
    EXPECT_EQ(desktop.status, 0) << desktop.out << desktop.err;
    auto appstream =
        runChild({"appstreamcli", "validate", "--no-net",
                  (prefix / "share/metainfo/org.halvorine.Core.metainfo.xml").string()});
    EXPECT_EQ(appstream.status, 0) << appstream.out << appstream.err;

    // The installed app looks for the Core on 8080.
    testing_support::StandinProcess core({"--port", "8080", "--installed"});
    // The installed binary runs with HOME set to the StandinProcess home, so it reads that
    // process's files.
    testing_support::ChildProcess app({(prefix / "bin/halvorine-core").string()}, "/dev/null",
                                      {{"HOME", core.home()}});
    // The log is polled every 100 ms for up to 15 s until a request for the auth state route shows
    // the app reached port 8080.
    const gint64 deadline = g_get_monotonic_time() + 15 * G_USEC_PER_SEC;
    bool probed = false;
    while (!probed && g_get_monotonic_time() < deadline) {
        for (const auto& entry : core.log())
            probed |= entry.at("path").as_string() == "/api/v1/auth/state";
        g_usleep(100 * 1000);
    }
    EXPECT_TRUE(probed) << "the installed app did not probe port 8080";
    // SIGTERM and wait reap the app before the prefix is removed.
    app.signal(SIGTERM);
    app.wait();
    fs::remove_all(prefix);
}
