/*
 * Builds one album tile from nested layers: the cover picture fills a plate in the placeholder
 * colour, and that plate and the title and artist labels sit on a rounded surface. Selection only
 * changes the tile's border.
 */
#include "shell/album_cell.h"

#include "shell/controls.h"

namespace halvorine {

namespace {
const Rgb kCoverPlaceholder{0.22, 0.14, 0.32};
} // namespace

AlbumCell::AlbumCell()
    : tile_(Gtk::make_managed<LayerView>(Size{162, 221})),
      coverPlate_(Gtk::make_managed<LayerView>(Size{146, 148})),
      cover_(Gtk::make_managed<Gtk::Picture>()), name_(Text("", true, 13)),
      artist_(Text("", false, 11, palette::kLightGray)) {
    tile_->setBackground(palette::kSurface);
    tile_->setCornerRadius(10);
    coverPlate_->setBackground(kCoverPlaceholder);
    coverPlate_->setCornerRadius(6, true);
    // CONTAIN keeps the art's aspect ratio within the 146×148 plate, so the placeholder colour
    // shows in any margin.
    cover_->set_content_fit(Gtk::ContentFit::CONTAIN);
    coverPlate_->add(*cover_, {0, 0, 146, 148}, kFixed);
    tile_->add(*coverPlate_, {8, 63, 146, 148}, kFixed);
    tile_->add(*name_, {9, 36, 144, 20}, kFixed);
    tile_->add(*artist_, {9, 15, 144, 19}, kFixed);
}

void AlbumCell::setSelected(bool selected) {
    // The flag is kept apart from the border, so isSelected reads it directly; deselecting sets
    // width 0 and clears the colour.
    selected_ = selected;
    if (selected)
        tile_->setBorder(2, palette::kAccent);
    else
        tile_->setBorder(0, std::nullopt);
}

} // namespace halvorine
