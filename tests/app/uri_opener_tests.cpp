// The desktop's default handler receives https and mail addresses (a recording handler stands in
// for the browser and the mail client).
#include "core/uri_opener.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <sstream>

namespace fs = std::filesystem;

TEST(DesktopUriOpener, HandsAddressesToTheDefaultHandler) {
    const fs::path data = std::getenv("XDG_DATA_HOME");
    const fs::path config = std::getenv("XDG_CONFIG_HOME");
    const fs::path record = fs::temp_directory_path() / "opened-addresses";
    fs::create_directories(data / "applications");
    std::ofstream(data / "applications" / "halvorine-recorder.desktop")
        << "[Desktop Entry]\nType=Application\nName=Recorder\nNoDisplay=true\n"
        << "Exec=sh -c 'echo \"$1\" >> " << record.string() << "' sh %u\n"
        << "MimeType=x-scheme-handler/https;x-scheme-handler/mailto;\n";
    fs::create_directories(config);
    std::ofstream(config / "mimeapps.list")
        << "[Default Applications]\nx-scheme-handler/https=halvorine-recorder.desktop\n"
        << "x-scheme-handler/mailto=halvorine-recorder.desktop\n";

    halvorine::DesktopUriOpener opener;
    opener.open("https://example.org/halvorine");
    opener.open("mailto:support@example.org");
    std::string seen;
    const gint64 deadline = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
    while (g_get_monotonic_time() < deadline) {
        g_main_context_iteration(nullptr, FALSE);
        std::ifstream in(record);
        std::stringstream text;
        text << in.rdbuf();
        seen = text.str();
        if (seen.find("mailto:") != std::string::npos && seen.find("https:") != std::string::npos)
            break;
        g_usleep(20000);
    }
    EXPECT_NE(seen.find("https://example.org/halvorine\n"), std::string::npos) << seen;
    EXPECT_NE(seen.find("mailto:support@example.org\n"), std::string::npos) << seen;
    fs::remove(record);
}
