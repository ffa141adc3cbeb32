/*
 * Finds the app's resource directory and builds file paths inside it. The directory is chosen from
 * an environment override first, then a share directory beside the installed executable, then the
 * path compiled into the build. isInstalledRuntime looks for a marker file among the resources on
 * each call.
 */
#include "shell/resources.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace halvorine {

std::string resourceDirectory() {
    // A set but empty variable counts as unset.
    if (const char* overridden = std::getenv("HALVORINE_RESOURCE_DIR"); overridden && *overridden)
        return overridden;
    std::error_code ec;
    fs::path executable = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        // An executable at /opt/x/bin/core gives /opt/x/share/halvorine-core.
        fs::path installed = executable.parent_path().parent_path() / "share" / "halvorine-core";
        if (fs::is_directory(installed, ec))
            return installed.string();
    }
    return HALVORINE_BUILD_RESOURCE_DIR;
}

std::optional<std::string> resourcePath(const std::string& name, const std::string& type) {
    fs::path path = fs::path(resourceDirectory()) / (name + "." + type);
    std::error_code ec;
    // Errors while checking, such as a denied permission, count as absent.
    if (fs::exists(path, ec))
        return path.string();
    return std::nullopt;
}

bool isInstalledRuntime() {
    return resourcePath("runtime-version", "txt").has_value();
}

} // namespace halvorine
