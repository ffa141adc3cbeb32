#include "desktop_session.h"

#include "support/child_process.h"

#include <glib.h>
#include <sstream>

namespace desktop {

std::vector<std::string> windowsNamed(const std::string& pattern) {
    auto result =
        testing_support::runChild({"xdotool", "search", "--onlyvisible", "--name", pattern});
    std::vector<std::string> ids;
    std::istringstream lines(result.out);
    for (std::string id; std::getline(lines, id);)
        if (!id.empty())
            ids.push_back(id);
    return ids;
}

std::string waitForWindow(const std::string& pattern, int timeoutMs) {
    const gint64 deadline = g_get_monotonic_time() + gint64(timeoutMs) * 1000;
    while (g_get_monotonic_time() < deadline) {
        auto ids = windowsNamed(pattern);
        if (!ids.empty())
            return ids.front();
        g_usleep(100 * 1000);
    }
    return "";
}

bool pressKeys(const std::string& window, const std::string& keys) {
    // Without a window manager keys go where the focus is: put it on the window first.
    if (testing_support::runChild({"xdotool", "windowfocus", "--sync", window}).status != 0)
        return false;
    return testing_support::runChild({"xdotool", "key", "--window", window, keys}).status == 0;
}

} // namespace desktop
