/*
 * A grid widget that only holds cells for items near the view: columnsFor, spacingFor and
 * frameOfItem turn an item index into a tile frame from the current width, and size_allocate_vfunc
 * reads the scroller's position to choose those items, binds cells to them through configureCell
 * and places them. Each slot pairs an owned cell with the item it shows, and an empty item marks
 * it free for reuse. reloadData and scrolling only queue layout, so cells are refilled at the next
 * allocation. A click goes through itemAt, then selectItem, then didSelectItem.
 */
#include "browser/album_grid.h"

#include "shell/drawing.h"

#include <algorithm>
#include <cmath>
#include <gtkmm/adjustment.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/snapshot.h>

namespace halvorine {

AlbumGrid::AlbumGrid() : Glib::ObjectBase("HalvorineAlbumGrid") {
    auto click = Gtk::GestureClick::create();
    // A press in the spacing or insets maps to no item and does nothing.
    click->signal_pressed().connect([this](int, double x, double y) {
        if (auto item = itemAt(x, y)) {
            selectItem(*item);
            if (didSelectItem)
                didSelectItem(*item);
        }
    });
    add_controller(click);
    // On destroy the cells are unparented and dropped; the destructor unparents any that remain,
    // so child views are detached before the grid goes.
    signal_destroy().connect([this] {
        for (auto& slot : slots_)
            slot.cell->view().unparent();
        slots_.clear();
    });
}

AlbumGrid::~AlbumGrid() {
    for (auto& slot : slots_)
        slot.cell->view().unparent();
}

void AlbumGrid::attach(Gtk::ScrolledWindow& scroller) {
    vertical_ = scroller.get_vadjustment();
    // Scrolling only queues an allocation; size_allocate_vfunc then reads the new position and
    // rebinds cells.
    vertical_->signal_value_changed().connect([this] { queue_allocate(); });
}

void AlbumGrid::reloadData(size_t count) {
    count_ = count;
    // Clearing every slot's item makes the next allocation call configureCell for all cells in
    // view, since an index may now mean another album.
    selected_.reset();
    for (auto& slot : slots_)
        slot.item.reset();
    queue_resize();
}

void AlbumGrid::selectItem(size_t item) {
    selected_ = item;
    for (auto& slot : slots_)
        slot.cell->setSelected(slot.item == selected_);
}

size_t AlbumGrid::columnsFor(double width) const {
    // Adding one kInterItem counts n tiles with n-1 gaps. Example: width 700 gives 700-16+10 =
    // 694, and 694/172 = 4.03, so 4 columns; never fewer than 1.
    const double usable = width - 2 * kInset + kInterItem;
    return std::max<size_t>(1, size_t(std::floor(usable / (kItemWidth + kInterItem))));
}

// Spare width is shared between the tiles of a row, as a flow layout justifies them.
double AlbumGrid::spacingFor(double width) const {
    const size_t columns = columnsFor(width);
    if (columns < 2)
        return kInterItem;
    // Example: width 700 with 4 columns gives (700-16-648)/3 = 12, so tiles sit 12 apart instead
    // of 10.
    return std::max(kInterItem,
                    (width - 2 * kInset - double(columns) * kItemWidth) / double(columns - 1));
}

double AlbumGrid::contentHeight(double width) const {
    // Ceiling division: 9 items in 4 columns make 3 rows.
    const size_t rows = (count_ + columnsFor(width) - 1) / columnsFor(width);
    // With no items the height is only the two insets.
    return 2 * kInset + (rows ? double(rows) * kItemHeight + double(rows - 1) * kLine : 0);
}

Frame AlbumGrid::frameOfItem(size_t item) const {
    const size_t columns = columnsFor(width_);
    const size_t row = item / columns, column = item % columns;
    return {kInset + double(column) * (kItemWidth + spacingFor(width_)),
            kInset + double(row) * (kItemHeight + kLine), kItemWidth, kItemHeight};
}

std::optional<size_t> AlbumGrid::itemAt(double x, double y) const {
    const size_t columns = columnsFor(width_);
    if (x < kInset || y < kInset)
        return std::nullopt;
    const double pitchX = kItemWidth + spacingFor(width_), pitchY = kItemHeight + kLine;
    const size_t column = size_t((x - kInset) / pitchX), row = size_t((y - kInset) / pitchY);
    const size_t item = row * columns + column;
    if (column >= columns || item >= count_)
        return std::nullopt;
    Frame frame = frameOfItem(item);
    // A point in the gap right of or below a tile falls in that tile's pitch but outside its
    // frame, so it hits nothing.
    if (x > frame.x + frame.width || y > frame.y + frame.height)
        return std::nullopt;
    return item;
}

AlbumCell* AlbumGrid::cellForItem(size_t item) {
    for (auto& slot : slots_)
        if (slot.item == item)
            return slot.cell.get();
    return nullptr;
}

Gtk::SizeRequestMode AlbumGrid::get_request_mode_vfunc() const {
    return Gtk::SizeRequestMode::HEIGHT_FOR_WIDTH;
}

void AlbumGrid::measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                              int& minimumBaseline, int& naturalBaseline) const {
    minimumBaseline = naturalBaseline = -1;
    if (orientation == Gtk::Orientation::HORIZONTAL) {
        minimum = int(2 * kInset + kItemWidth);
        natural = minimum;
        return;
    }
    // Height-for-width: the given width is used when GTK supplies one, otherwise the last
    // allocated width.
    minimum = natural = int(std::ceil(contentHeight(forSize > 0 ? forSize : width_)));
}

void AlbumGrid::size_allocate_vfunc(int width, int height, int) {
    width_ = width;
    // The rows in view, from the scroller's position, and one more on either side.
    const double top = vertical_ ? vertical_->get_value() : 0;
    const double page =
        vertical_ && vertical_->get_page_size() > 0 ? vertical_->get_page_size() : double(height);
    const double pitch = kItemHeight + kLine;
    const size_t columns = columnsFor(width);
    // Example with pitch 234: top 1000 gives floor(992/234) = 4, less one spare row, so row 3;
    // with page 600, floor(1592/234) = 6 plus one gives row 7, and items run from 3·columns to
    // 8·columns, clamped to count_.
    const long firstRow = std::max(0L, long(std::floor((top - kInset) / pitch)) - 1);
    const long lastRow = long(std::floor((top + page - kInset) / pitch)) + 1;
    const size_t first = std::min(count_, size_t(firstRow) * columns);
    const size_t last = std::min(count_, size_t(lastRow + 1) * columns);

    // Keep the cells already showing an item in view; the rest are free for reuse.
    std::vector<bool> shown(last - first, false);
    std::vector<Slot*> free;
    for (auto& slot : slots_) {
        if (slot.item && *slot.item >= first && *slot.item < last)
            shown[*slot.item - first] = true;
        else {
            slot.item.reset();
            free.push_back(&slot);
        }
    }
    for (size_t item = first; item < last; ++item) {
        if (shown[item - first])
            continue;
        Slot* slot;
        if (!free.empty()) {
            slot = free.back();
            free.pop_back();
        } else {
            // A deque's emplace_back leaves existing slots in place, so the pointers gathered in
            // free stay valid.
            slot = &slots_.emplace_back(Slot{std::make_unique<AlbumCell>(), std::nullopt});
            slot->cell->view().set_parent(*this);
        }
        slot->item = item;
        if (configureCell)
            configureCell(*slot->cell, item);
        slot->cell->setSelected(selected_ == item);
    }
    for (auto& slot : slots_) {
        auto& view = slot.cell->view();
        // Unbound cells are hidden rather than destroyed, to be reused when more items come into
        // view.
        view.set_child_visible(slot.item.has_value());
        if (!slot.item)
            continue;
        const Frame frame = frameOfItem(*slot.item);
        // The child is measured before it is allocated, as GTK expects; the sizes are not used.
        int ignored[4];
        view.measure(Gtk::Orientation::HORIZONTAL, -1, ignored[0], ignored[1], ignored[2],
                     ignored[3]);
        view.size_allocate(
            Gtk::Allocation(int(frame.x), int(frame.y), int(frame.width), int(frame.height)), -1);
    }
}

void AlbumGrid::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    // A colour node costs nothing however tall the grid is.
    Gdk::RGBA background;
    background.set_rgba(palette::kBackground.red, palette::kBackground.green,
                        palette::kBackground.blue);
    // One colour node covers the whole widget, then only the cells bound to an item are drawn over
    // it.
    snapshot->append_color(background, Gdk::Rectangle(0, 0, get_width(), get_height()));
    for (auto& slot : slots_)
        if (slot.item)
            snapshot_child(slot.cell->view(), snapshot);
}

} // namespace halvorine
