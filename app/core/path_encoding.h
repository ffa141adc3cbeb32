#pragma once

#include <string>

namespace halvorine {

// An identifier made fit for a URL path: letters, digits and ! $ & ' ( ) * + , - . / : = @ _ ~
// stay; every other byte of its UTF-8 becomes %XX.
std::string encodePathComponent(const std::string& identifier);

} // namespace halvorine
