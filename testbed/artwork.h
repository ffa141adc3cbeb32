#pragma once

#include <optional>
#include <string>

namespace standin {

// Image bytes for an artwork kind ("square-png", "wide-png", "small-png", "oriented-jpeg",
// "large-jpeg", "not-an-image", "empty"); nullopt for "missing" or an unknown kind.
// The seed colours the square images so covers differ from album to album.
std::optional<std::string> artworkBytes(const std::string& kind, const std::string& seed);

} // namespace standin
