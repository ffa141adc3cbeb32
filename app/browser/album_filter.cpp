/*
 * Lower-cases every album's title and artist once into two parallel vectors, then answers each
 * query by lower-casing it the same way and testing for a substring in either vector. The returned
 * indices are positions in the array given to buildSearchIndex, so both must refer to the same
 * catalogue.
 */
#include "browser/album_filter.h"

#include "core/json_values.h"

#include <numeric>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace halvorine {

std::string lowerCased(const std::string& text) {
    std::string lowered;
    icu::UnicodeString::fromUTF8(text).toLower(icu::Locale::getRoot()).toUTF8String(lowered);
    return lowered;
}

AlbumSearchIndex buildSearchIndex(const boost::json::array& albums) {
    AlbumSearchIndex index;
    index.titles.reserve(albums.size());
    index.artists.reserve(albums.size());
    for (const auto& album : albums) {
        const auto* object = album.if_object();
        // A non-object entry still gets an empty title and artist, so both vectors keep the
        // array's length and positions line up.
        index.titles.push_back(object ? lowerCased(Str(*object, "title")) : std::string());
        index.artists.push_back(object ? lowerCased(Str(*object, "artist")) : std::string());
    }
    return index;
}

std::vector<size_t> filterAlbumIndices(const AlbumSearchIndex& index, const std::string& query) {
    std::vector<size_t> visible;
    if (query.empty()) {
        visible.resize(index.titles.size());
        // An empty query returns 0 to size-1, every album in catalogue order.
        std::iota(visible.begin(), visible.end(), 0);
        return visible;
    }
    const std::string needle = lowerCased(query);
    for (size_t i = 0; i < index.titles.size(); ++i)
        if (index.titles[i].find(needle) != std::string::npos ||
            index.artists[i].find(needle) != std::string::npos)
            visible.push_back(i);
    return visible;
}

} // namespace halvorine
