/*
 * Finds the Core's master-token file under HOME and reads it through checks on the opened
 * descriptor: a regular file owned by the effective user with no group or other permission bits.
 * The content must be valid UTF-8 of at most 1 MiB and, once trimmed of whitespace, at least 32
 * UTF-16 code units long.
 */
#include "core/master_token.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace halvorine {
namespace {

const char kInstalledPath[] = "Library/Application Support/Halvorine Core/master-token";
const char kDevelopmentPath[] = "Developer/Halvorine-Core-macOS/.runtime-dev/master-token";
const size_t kMinimumLength = 32;
const size_t kMaximumBytes = 1 << 20; // a token file is tiny; don't read a huge one whole

std::string homeDirectory() {
    const char* home = std::getenv("HOME");
    // An unset or empty HOME falls back to GLib's home directory.
    return home && *home ? home : g_get_home_dir();
}

struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0)
            close(fd);
    }
};

} // namespace

std::string masterTokenPath(bool installedRuntime) {
    gchar* path = g_build_filename(homeDirectory().c_str(),
                                   installedRuntime ? kInstalledPath : kDevelopmentPath, nullptr);
    std::string result(path);
    g_free(path);
    return result;
}

size_t utf16Length(const std::string& utf8) {
    size_t units = 0;
    for (const char* p = utf8.c_str(); *p; p = g_utf8_next_char(p))
        units += g_utf8_get_char(p) >= 0x10000 ? 2 : 1;
    return units;
}

std::variant<std::string, MasterTokenError> readMasterToken(const std::string& path) {
    // O_NONBLOCK: a FIFO put in the file's place must not hang the open; it is refused below.
    Descriptor file{open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)};
    struct stat st {};
    // O_NOFOLLOW makes a final symbolic link fail to open, which lands here as Unsafe, as does a
    // missing file.
    if (file.fd < 0 || fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() ||
        (st.st_mode & 077) != 0)
        return MasterTokenError::Unsafe;

    std::string text;
    char buffer[4096];
    for (;;) {
        ssize_t n = read(file.fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return MasterTokenError::Unavailable;
        if (n == 0)
            break;
        text.append(buffer, size_t(n));
        // Checked after each chunk, so at most one 4096-byte read overshoots before the file is
        // refused.
        if (text.size() > kMaximumBytes)
            return MasterTokenError::Unavailable;
    }
    // Embedded NUL bytes also fail validation, so the C-string copy below sees the whole text.
    if (!g_utf8_validate(text.data(), gssize(text.size()), nullptr))
        return MasterTokenError::Unavailable;
    gchar* trimmed = g_strstrip(g_strdup(text.c_str()));
    std::string token(trimmed);
    g_free(trimmed);
    if (utf16Length(token) < kMinimumLength)
        return MasterTokenError::Unavailable;
    return token;
}

} // namespace halvorine
