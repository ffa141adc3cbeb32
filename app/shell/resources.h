// The app's resource directory, and the runtime kind it implies. Nothing else knows where
// resources live.
#pragma once

#include <optional>
#include <string>

namespace halvorine {

// HALVORINE_RESOURCE_DIR when set; else the installed share directory beside the executable
// (<prefix>/bin → <prefix>/share/halvorine-core) when it exists; else the build tree's copy.
std::string resourceDirectory();

// The path of resource NAME.TYPE when it exists.
std::optional<std::string> resourcePath(const std::string& name, const std::string& type);

// Installed when the resources hold runtime-version.txt; looked up on every call, never stored.
bool isInstalledRuntime();

inline int corePortForRuntime() {
    return isInstalledRuntime() ? 8080 : 18080;
}

} // namespace halvorine
