/*
 * Builds the album catalogue and the JSON reply body listing it. A Catalogue takes one of two
 * forms: an explicit array of album objects (from the demo set, a JSON file or a caller's array),
 * or only a count of albums to generate, with `generatedCount_` at -1 marking the explicit form.
 * `document` serialises whichever form is present on its first call and caches the text; `size`
 * and `artworkKind` answer from the same two forms. The demo set mixes in odd values: a title of
 * null, has_artwork given as "yes" or 1, upper-case "OFFLINE", a numeric variant_id and tracks
 * without an item_id.
 */
#include "catalogue.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace json = boost::json;

namespace standin {
namespace {

// `variant_id` is set only for a non-null variant, so a track without one lacks the key entirely
// instead of holding null.
json::object track(const std::string& id, const char* title, const char* availability,
                   json::value variant = nullptr) {
    json::object t{{"item_id", id}, {"title", title}, {"availability", availability}};
    if (!variant.is_null())
        t["variant_id"] = variant;
    return t;
}

// Title and has_artwork are JSON values so the demo can pass null, "yes" or 1; a null title leaves
// the key out, and an empty artwork string leaves out the artwork hint.
json::object album(const char* id, json::value title, const char* artist, json::value hasArtwork,
                   const char* artwork, json::array editions) {
    json::object a{{"id", id},
                   {"artist", artist},
                   {"has_artwork", hasArtwork},
                   {"editions", std::move(editions)}};
    if (!title.is_null())
        a["title"] = title;
    if (*artwork)
        a["artwork"] = artwork; // the stand-in's own hint: which generated image to serve
    return a;
}

json::array simpleEdition(const std::string& prefix, int tracks) {
    json::array list;
    for (int i = 1; i <= tracks; ++i) {
        char id[64];
        std::snprintf(id, sizeof id, "%s-t%02d", prefix.c_str(), i);
        // Counting from 1, every fourth track is offline and every third carries variant "hires";
        // track 12 is both.
        list.push_back(track(id, "Track", i % 4 == 0 ? "offline" : "available",
                             i % 3 == 0 ? json::value("hires") : json::value(nullptr)));
    }
    return json::array{json::object{{"id", prefix + "-ed1"}, {"tracks", std::move(list)}}};
}

// Builds one album's JSON text from its index alone, so a large catalogue never exists as a DOM.
// For index 20001 the id is gen-0020001, the artist "Artist 00001" (the artist count cycles at
// 20000), the year 1960 + 21 = 1981, and has_artwork is false because the index is odd; tracks
// 1..12 alternate variant flac-16-44, and only track 12 is offline.
std::string generatedAlbum(long index) {
    char id[32], title[48], artist[48];
    std::snprintf(id, sizeof id, "gen-%07ld", index);
    std::snprintf(title, sizeof title, "Generated Album %07ld", index);
    std::snprintf(artist, sizeof artist, "Artist %05ld", index % 20000);
    json::array tracks;
    for (int t = 1; t <= 12; ++t) {
        char item[48];
        std::snprintf(item, sizeof item, "%s-%02d", id, t);
        tracks.push_back(track(item, "Generated Track", t == 12 ? "offline" : "available",
                               t % 2 ? json::value("flac-16-44") : json::value(nullptr)));
    }
    json::object a{{"id", id},
                   {"title", title},
                   {"artist", artist},
                   {"year", 1960 + index % 60},
                   {"has_artwork", index % 2 == 0},
                   {"editions", json::array{json::object{{"id", std::string(id) + "-ed1"},
                                                         {"tracks", std::move(tracks)}}}}};
    return json::serialize(a);
}

} // namespace

Catalogue Catalogue::demo() {
    json::array edition1500;
    for (int i = 0; i < 1500; ++i) {
        // Among the 1500 tracks, track 5 is "OFFLINE" in upper case, track 7 has a numeric
        // variant_id, and the 15 tracks at 99, 199, … 1499 have no item_id.
        json::object t{{"title", "Movement"}, {"availability", i == 5 ? "OFFLINE" : "available"}};
        if (i % 100 != 99)
            t["item_id"] = "long-" + std::to_string(i);
        if (i == 7)
            t["variant_id"] = 24;
        edition1500.push_back(std::move(t));
    }
    // Artwork hints cover every kind `artworkBytes` serves except one ("missing" gets nullopt
    // there), and "alb 003" carries a space in its id while its tracks still use "alb-003".
    json::array albums{
        album("alb-001", "Blue Meridian", "The Lantern Assembly", true, "square-png",
              simpleEdition("alb-001", 9)),
        album(
            "alb-002", "Northern Glass", "Ilse Varga", true, "wide-png",
            json::array{
                json::object{{"id", "alb-002-ed1"},
                             {"tracks", json::array{track("alb-002-t01", "Opening", "available",
                                                          "flac-24-96"),
                                                    track("alb-002-t02", "Drift", "offline")}}},
                json::object{{"id", "alb-002-ed2"},
                             {"tracks", json::array{track("alb-002-x01", "Bonus", "available")}}}}),
        album("alb 003", "Ça ira — Chansons", "Élodie Marchand", "yes", "oriented-jpeg",
              simpleEdition("alb-003", 6)),
        album("alb-004", nullptr, "Untitled Collective", false, "", simpleEdition("alb-004", 4)),
        album("alb-005", "Große Straße", "Øystein Ås", true, "large-jpeg",
              simpleEdition("alb-005", 11)),
        album("alb-006", "Small Hours", "Mara Quinn", 1, "small-png", simpleEdition("alb-006", 7)),
        album("alb-007", "Static Bloom", "Orrin & the Tides", true, "not-an-image",
              simpleEdition("alb-007", 5)),
        album("alb-008", "Hollow Coast", "Pel Oduya", true, "missing", simpleEdition("alb-008", 8)),
        album("alb-009", "Quiet Engines", "Saskia Brandt", true, "empty",
              simpleEdition("alb-009", 10)),
        album("alb-010", "The Long Form", "Concord Ensemble", false, "",
              json::array{json::object{{"id", "alb-010-ed1"}, {"tracks", edition1500}}}),
    };
    return fromAlbums(std::move(albums));
}

Catalogue Catalogue::generated(long count) {
    Catalogue c;
    c.generatedCount_ = count;
    return c;
}

Catalogue Catalogue::fromAlbums(json::array albums) {
    Catalogue c;
    c.albums_ = std::move(albums);
    return c;
}

// Accepts either {"albums": [...]} or a bare array, and does not check the elements. An unreadable
// file, text that is not JSON, or any other shape fills `error` and yields nullopt; an object
// whose "albums" is absent or is not an array falls through to that last error.
std::optional<Catalogue> Catalogue::fromFile(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read catalogue file " + path;
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    boost::system::error_code ec;
    json::value doc = json::parse(text.str(), ec);
    if (ec) {
        error = "catalogue file is not JSON: " + ec.message();
        return std::nullopt;
    }
    if (auto* obj = doc.if_object(); obj && obj->contains("albums") && (*obj)["albums"].is_array())
        return fromAlbums((*obj)["albums"].as_array());
    if (doc.is_array())
        return fromAlbums(doc.as_array());
    error = "catalogue file needs {\"albums\": [...]} or an array";
    return std::nullopt;
}

// Built once and cached. The explicit form is serialised in one call; the generated form is joined
// album by album after reserving about 1400 bytes each, e.g. 200 000 albums reserve roughly 280
// MB, and the string grows further if records run longer.
const std::string& Catalogue::document() {
    if (document_)
        return *document_;
    if (generatedCount_ < 0) {
        document_ = json::serialize(json::object{{"albums", albums_}});
        return *document_;
    }
    std::string doc = "{\"albums\":[";
    doc.reserve(size_t(generatedCount_) * 1400 + 16);
    for (long i = 0; i < generatedCount_; ++i) {
        // A comma goes only between records, never before the first.
        if (i)
            doc += ',';
        doc += generatedAlbum(i);
    }
    doc += "]}";
    document_ = std::move(doc);
    return *document_;
}

// For the explicit form this counts every array entry, including any that are not objects.
long Catalogue::size() const {
    return generatedCount_ >= 0 ? generatedCount_ : long(albums_.size());
}

// In the generated form, any id beginning "gen-" gets square-png, whatever has_artwork says for
// that index. In the explicit form, the first object whose string id matches returns its string
// artwork hint, or square-png when the hint is absent or not a string, even if has_artwork is
// false; an unknown id gives "".
std::string Catalogue::artworkKind(const std::string& albumId) const {
    if (generatedCount_ >= 0)
        return albumId.rfind("gen-", 0) == 0 ? "square-png" : "";
    for (const auto& v : albums_) {
        const auto* a = v.if_object();
        if (!a)
            continue;
        const auto* id = a->if_contains("id");
        if (!id || !id->is_string() || id->get_string() != albumId)
            continue;
        if (const auto* kind = a->if_contains("artwork"); kind && kind->is_string())
            return std::string(kind->get_string());
        return "square-png";
    }
    return "";
}

} // namespace standin
