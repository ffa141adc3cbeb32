#pragma once

#include <boost/json.hpp>
#include <optional>
#include <string>

namespace standin {

// The albums the stand-in serves: a demo set, a JSON file, or N generated records. Generated
// catalogues are produced on demand, so 200 000 albums cost the document and not a DOM.
class Catalogue {
public:
    static Catalogue demo();
    static Catalogue generated(long count);
    static std::optional<Catalogue> fromFile(const std::string& path, std::string& error);
    static Catalogue fromAlbums(boost::json::array albums);

    // The reply body of the albums route, {"albums": [...]}, built once.
    const std::string& document();
    long size() const;
    // Which generated image an album's artwork route serves, or "" when it has none.
    std::string artworkKind(const std::string& albumId) const;

private:
    boost::json::array albums_;
    long generatedCount_ = -1;
    std::optional<std::string> document_;
};

} // namespace standin
