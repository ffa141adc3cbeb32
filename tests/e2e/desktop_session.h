#pragma once

#include <string>
#include <vector>

// Finding windows on the test display and typing into them, as a user would (xdotool).
namespace desktop {

// Window ids whose title matches the pattern (a regular expression), now.
std::vector<std::string> windowsNamed(const std::string& pattern);
// Waits up to timeoutMs for such a window; "" when none came.
std::string waitForWindow(const std::string& pattern, int timeoutMs);
// Focuses the window and presses the keys (xdotool key names).
bool pressKeys(const std::string& window, const std::string& keys);

} // namespace desktop
