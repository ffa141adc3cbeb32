// Searching the catalogue: titles and artists lower-cased once per catalogue (full Unicode,
// the root locale, so the user's language never changes a match), then a substring test per
// keystroke.
#pragma once

#include <boost/json.hpp>
#include <string>
#include <vector>

namespace halvorine {

std::string lowerCased(const std::string& text);

struct AlbumSearchIndex {
    std::vector<std::string> titles;  // lower-cased Str of "title", one per album
    std::vector<std::string> artists; // lower-cased Str of "artist"
};

AlbumSearchIndex buildSearchIndex(const boost::json::array& albums);

// Indices of the albums whose title, or failing that artist, contains the lower-cased query;
// every album for an empty query. The query is not trimmed.
std::vector<size_t> filterAlbumIndices(const AlbumSearchIndex& index, const std::string& query);

} // namespace halvorine
