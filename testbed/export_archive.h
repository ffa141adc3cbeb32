#pragma once

#include <string>

namespace standin {

// A valid zip archive holding one stored text file, as the web interface's export serves it.
std::string exportArchive(const std::string& fileName, const std::string& contents);

} // namespace standin
