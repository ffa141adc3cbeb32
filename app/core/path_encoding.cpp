#include "core/path_encoding.h"

#include <glib.h>

namespace halvorine {

std::string encodePathComponent(const std::string& identifier) {
    // GLib keeps the unreserved characters (letters, digits, - . _ ~) and these.
    static const char kAlsoAllowed[] = "!$&'()*+,/:=@";
    gchar* escaped = g_uri_escape_string(identifier.c_str(), kAlsoAllowed, FALSE);
    std::string result(escaped);
    g_free(escaped);
    return result;
}

} // namespace halvorine
