// The Core's master-token file: where it is for the runtime, and reading it safely.
#pragma once

#include <string>
#include <variant>

namespace halvorine {

enum class MasterTokenError {
    Unsafe,      // missing, not a regular file, another owner's, or open to group or others
    Unavailable, // unreadable, not UTF-8, or shorter than 32 characters after trimming
};

// HOME (read afresh) joined with the runtime's relative path.
std::string masterTokenPath(bool installedRuntime);

// Opens the file once without following a final symbolic link, checks the opened file (so it
// cannot be swapped between check and read) and reads the trimmed token from it.
std::variant<std::string, MasterTokenError> readMasterToken(const std::string& path);

// Length in UTF-16 code units, as the Core counts it.
size_t utf16Length(const std::string& utf8);

} // namespace halvorine
