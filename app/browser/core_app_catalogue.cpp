// "Your Music": the catalogue, the search, the grid's cells and the selection.
#include "core/background.h"
#include "core/json_values.h"
#include "shell/core_app.h"

#include <gdk/gdk.h>
#include <memory>
#include <thread>

namespace json = boost::json;

namespace halvorine {

void CoreApp::refresh() {
    if (!authenticated) {
        showLoginPanel();
        return;
    }
    loadCatalogue();
    loadZones();
}

void CoreApp::loadCatalogue() {
    setMessage(std::string("Loading music catalogue\u2026"));
    request("/api/v1/library/catalogue/albums", std::nullopt, std::nullopt, true,
            [this](JsonReply answer) {
                if (answer.status == 401) {
                    autoAuthenticate();
                    return;
                }
                auto* reply = answer.reply ? answer.reply->if_object() : nullptr;
                auto* albums = reply ? reply->if_contains("albums") : nullptr;
                if (answer.status != 200 || !albums || !albums->is_array()) {
                    setMessage(std::string("Could not retrieve the music catalogue."));
                    return;
                }
                // Lower-casing every title and artist takes a while for a big catalogue: a
                // worker does it, and the catalogue changes hands when it is done.
                auto delivered = std::make_shared<json::array>(std::move(albums->as_array()));
                auto index = std::make_shared<AlbumSearchIndex>();
                inBackground([delivered, index] { *index = buildSearchIndex(*delivered); },
                             [this, alive = std::weak_ptr(alive_), delivered, index] {
                                 if (!alive.expired())
                                     replaceCatalogue(std::move(*delivered), std::move(*index));
                             });
            });
}

void CoreApp::replaceCatalogue(json::array albums, AlbumSearchIndex index) {
    // The old catalogue is freed on a worker: hundreds of megabytes take a while to free.
    auto old = std::make_shared<json::array>(std::move(allAlbums));
    std::thread([old]() mutable { old.reset(); }).detach();
    // Move-constructed, the new catalogue keeps the memory it was decoded into; assigning it
    // would copy every album.
    std::destroy_at(&allAlbums);
    std::construct_at(&allAlbums, std::move(albums));
    searchIndex_ = std::move(index);
    filterAlbums();
}

void CoreApp::searchChanged() {
    filterAlbums();
}

void CoreApp::filterAlbums() {
    visibleAlbums = filterAlbumIndices(searchIndex_, search ? search->get_text() : "");
    if (grid)
        grid->reloadData(visibleAlbums.size());
    setMessage(std::to_string(visibleAlbums.size()) + " albums");
}

void CoreApp::configureCell(AlbumCell& cell, size_t item) {
    const auto* album = allAlbums.at(visibleAlbums.at(item)).if_object();
    static const json::object kNone;
    const json::object& record = album ? *album : kNone;
    cell.name().set_text(Str(record, "title"));
    cell.artist().set_text(Str(record, "artist"));
    cell.albumID = Str(record, "id");
    cell.cover().set_paintable({});
    if (truthValue(record, "has_artwork"))
        loadArtworkForCell(cell, cell.albumID);
}

void CoreApp::didSelectItem(size_t item) {
    if (item >= visibleAlbums.size())
        return;
    const auto* album = allAlbums.at(visibleAlbums[item]).if_object();
    // A copy of its own: the catalogue's memory goes when the catalogue does.
    selectedAlbum = album ? json::object(*album, json::storage_ptr()) : json::object();
    playButton->set_sensitive(!zones.empty());
    setMessage(Str(*selectedAlbum, "artist") + " \u2014 " + Str(*selectedAlbum, "title"));
}

namespace {

void showThumbnail(AlbumCell& cell, const Thumbnail& thumbnail) {
    // Textures are made on the main thread; the cache holds the decoded pixels.
    GdkTexture* texture = gdk_texture_new_for_pixbuf(thumbnail.get());
    cell.cover().set_paintable(Glib::wrap(GDK_PAINTABLE(texture)));
}

} // namespace

void CoreApp::loadArtworkForCell(AlbumCell& cell, const std::string& albumID) {
    if (Thumbnail cached = artworkCache.find(albumID)) {
        showThumbnail(cell, cached);
        return;
    }
    AlbumCell* target = &cell;
    artworkQueue->enqueue(
        {albumID, baseURL, sessionToken,
         [target, alive = std::weak_ptr(alive_)](const std::string& id, Thumbnail thumbnail) {
             // Only into a cell that still shows the album: cells are reused while scrolling.
             if (!alive.expired() && target->albumID == id)
                 showThumbnail(*target, thumbnail);
         }});
}

} // namespace halvorine
