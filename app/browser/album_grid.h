// The album grid: a flow of 162 × 221 tiles (spacing 10, lines 13, insets 8) that makes cells
// only for the rows in view (plus a row either side) and reuses them while scrolling, so a
// catalogue of 200 000 albums costs what 20 do. Lives in a scrolled window.
#pragma once

#include "shell/album_cell.h"

#include <deque>
#include <functional>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/widget.h>
#include <memory>
#include <optional>
#include <vector>

namespace halvorine {

class AlbumGrid : public Gtk::Widget {
public:
    static constexpr double kItemWidth = 162, kItemHeight = 221, kInterItem = 10, kLine = 13,
                            kInset = 8;

    AlbumGrid();
    ~AlbumGrid() override;

    // Where the grid scrolls; it follows the scroller's position.
    void attach(Gtk::ScrolledWindow& scroller);
    // Fills a cell for an item (the data source); runs for each cell that comes into view.
    std::function<void(AlbumCell&, size_t item)> configureCell;
    // The user clicked an item (the delegate).
    std::function<void(size_t item)> didSelectItem;

    // Forgets every cell's content and the selection, and shows `count` items.
    void reloadData(size_t count);
    size_t numberOfItems() const { return count_; }
    void selectItem(size_t item);

    // The layout, in the grid's own coordinates (top-left origin).
    size_t columnsFor(double width) const;
    Frame frameOfItem(size_t item) const;
    std::optional<size_t> itemAt(double x, double y) const;
    // The cell showing an item now, if it is in view.
    AlbumCell* cellForItem(size_t item);
    size_t cellCount() const { return slots_.size(); }

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                       int& minimumBaseline, int& naturalBaseline) const override;
    void size_allocate_vfunc(int width, int height, int baseline) override;
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
    struct Slot {
        std::unique_ptr<AlbumCell> cell;
        std::optional<size_t> item;
    };
    double contentHeight(double width) const;
    double spacingFor(double width) const;

    std::deque<Slot> slots_; // a deque: adding a slot never moves the others
    size_t count_ = 0;
    std::optional<size_t> selected_;
    Glib::RefPtr<Gtk::Adjustment> vertical_;
    double width_ = 0;
};

} // namespace halvorine
