/*
 * Places child widgets by bottom-left frames scaled with autoresized, and paints its own
 * background, rounded clip and border around them. children_ keeps each child with the frame and
 * mask it was added with. size_allocate_vfunc maps every frame from designSize_ to the allocated
 * size and flips y into GTK's top-left space. snapshot_vfunc draws the background first, then the
 * children (optionally clipped), then the border on top. The setters only store their values and
 * queue a redraw.
 */
#include "shell/layer_view.h"

#include "shell/drawing.h"

#include <gtk/gtk.h>
#include <gtkmm/snapshot.h>

namespace halvorine {

LayerView::LayerView(Size designSize)
    : Glib::ObjectBase("HalvorineLayerView"), designSize_(designSize) {
    // A managed view is disposed before its C++ side goes: let its children go then.
    signal_destroy().connect([this] { removeAll(); });
}

LayerView::~LayerView() {
    // This is a second removeAll after the one on destroy; it returns at once when the list is
    // already empty.
    removeAll();
}

void LayerView::add(Gtk::Widget& child, const Frame& frame, uint8_t resizing) {
    // The child is parented but not stored as owned; removeAll undoes this with unparent.
    child.set_parent(*this);
    children_.push_back({&child, frame, resizing});
    queue_allocate();
}

void LayerView::removeAll() {
    if (children_.empty())
        return;
    // The list is moved out and cleared before unparenting, so children_ is already empty while
    // the widgets are released.
    auto children = std::move(children_);
    children_.clear();
    for (auto& child : children)
        child.widget->unparent();
    queue_allocate();
}

std::vector<Gtk::Widget*> LayerView::children() const {
    std::vector<Gtk::Widget*> widgets;
    for (const auto& child : children_)
        widgets.push_back(child.widget);
    return widgets;
}

void LayerView::setBackground(std::optional<Rgb> colour) {
    background_ = colour;
    queue_draw();
}

void LayerView::setCornerRadius(double radius, bool clipChildren) {
    radius_ = radius;
    clipChildren_ = clipChildren;
    queue_draw();
}

void LayerView::setBorder(double width, std::optional<Rgb> colour) {
    borderWidth_ = width;
    borderColour_ = colour;
    queue_draw();
}

Gtk::SizeRequestMode LayerView::get_request_mode_vfunc() const {
    // Constant size: neither dimension of the measure depends on the other.
    return Gtk::SizeRequestMode::CONSTANT_SIZE;
}

void LayerView::measure_vfunc(Gtk::Orientation orientation, int, int& minimum, int& natural,
                              int& minimumBaseline, int& naturalBaseline) const {
    // Frames decide; the view never asks for more than nothing, and likes its design size.
    minimum = 0;
    // The natural size is the design size; a 1000 × 700 design asks for 1000 wide and 700 high.
    natural =
        int(orientation == Gtk::Orientation::HORIZONTAL ? designSize_.width : designSize_.height);
    minimumBaseline = naturalBaseline = -1;
}

void LayerView::size_allocate_vfunc(int width, int height, int) {
    const Size now{double(width), double(height)};
    for (const auto& child : children_) {
        // Every frame is computed from the design size, never from the previous allocation, so
        // rounding does not build up over repeated resizes.
        Frame frame = autoresized(child.frame, child.resizing, designSize_, now);
        int ignoredMin, ignoredNat, ignoredBase1, ignoredBase2;
        // GTK expects each widget to be measured before it is allocated; the results are thrown
        // away because the frame alone decides.
        child.widget->measure(Gtk::Orientation::HORIZONTAL, -1, ignoredMin, ignoredNat,
                              ignoredBase1, ignoredBase2);
        // y is flipped: a frame at y 10 with height 20 in a 100-high view gets a top of 70. The
        // int casts truncate fractions.
        Gtk::Allocation allocation(int(frame.x), int(topLeftY(frame, now.height)), int(frame.width),
                                   int(frame.height));
        child.widget->size_allocate(allocation, -1);
    }
}

void LayerView::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    const double width = get_width(), height = get_height();
    if (background_) {
        // The background is rounded with radius_ even when the children are not clipped.
        auto cr = snapshot->append_cairo(Gdk::Rectangle(0, 0, int(width), int(height)));
        roundedRectangle(cr, 0, 0, width, height, radius_);
        setColour(cr, *background_);
        cr->fill();
    }
    // Children are clipped only when this was asked for and the radius is positive.
    bool clipped = clipChildren_ && radius_ > 0;
    if (clipped) {
        GskRoundedRect clip;
        graphene_rect_t bounds = GRAPHENE_RECT_INIT(0, 0, float(width), float(height));
        gsk_rounded_rect_init_from_rect(&clip, &bounds, float(radius_));
        gtk_snapshot_push_rounded_clip(snapshot->gobj(), &clip);
    }
    for (const auto& child : children_)
        snapshot_child(*child.widget, snapshot);
    if (clipped)
        gtk_snapshot_pop(snapshot->gobj());
    if (borderWidth_ > 0 && borderColour_) {
        auto cr = snapshot->append_cairo(Gdk::Rectangle(0, 0, int(width), int(height)));
        // The stroke is centred on a path inset by half its width, so the line stays inside the
        // bounds; width 2 and radius 8 give a path at 1 with radius 7.
        const double inset = borderWidth_ / 2;
        roundedRectangle(cr, inset, inset, width - borderWidth_, height - borderWidth_,
                         std::max(0.0, radius_ - inset));
        setColour(cr, *borderColour_);
        cr->set_line_width(borderWidth_);
        cr->stroke();
    }
}

} // namespace halvorine
