// One album tile of the grid: cover, title and artist on a rounded surface; a selected tile has an
// accent border. Tiles are reused for other albums as the grid scrolls.
#pragma once

#include "shell/layer_view.h"

#include <gtkmm/label.h>
#include <gtkmm/picture.h>
#include <string>

namespace halvorine {

class AlbumCell {
public:
    AlbumCell();

    LayerView& view() { return *tile_; }
    Gtk::Picture& cover() { return *cover_; }
    Gtk::Label& name() { return *name_; }
    Gtk::Label& artist() { return *artist_; }
    // The album the tile shows now; cover art checks it before landing in a reused tile.
    std::string albumID;

    void setSelected(bool selected);
    bool isSelected() const { return selected_; }

private:
    LayerView* tile_;
    LayerView* coverPlate_;
    Gtk::Picture* cover_;
    Gtk::Label* name_;
    Gtk::Label* artist_;
    bool selected_ = false;
};

} // namespace halvorine
