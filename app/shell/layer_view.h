// A view that places its children by frames (bottom-left origin, points) and moves them by their
// resizing rules when it is resized; optionally it fills itself with a colour, rounds its corners,
// clips its children to them and draws a border, as a layer-backed view does.
#pragma once

#include "shell/geometry.h"

#include <gtkmm/widget.h>
#include <optional>
#include <vector>

namespace halvorine {

class LayerView : public Gtk::Widget {
public:
    // designSize is the size the children's frames are written for.
    explicit LayerView(Size designSize);
    ~LayerView() override;

    void add(Gtk::Widget& child, const Frame& frame, uint8_t resizing);
    // Unparents every child (managed children are destroyed with it).
    void removeAll();
    std::vector<Gtk::Widget*> children() const;

    void setBackground(std::optional<Rgb> colour);
    void setCornerRadius(double radius, bool clipChildren = false);
    void setBorder(double width, std::optional<Rgb> colour);
    double borderWidth() const { return borderWidth_; }
    Size designSize() const { return designSize_; }

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                       int& minimumBaseline, int& naturalBaseline) const override;
    void size_allocate_vfunc(int width, int height, int baseline) override;
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
    struct Child {
        Gtk::Widget* widget;
        Frame frame;
        uint8_t resizing;
    };
    std::vector<Child> children_;
    Size designSize_;
    std::optional<Rgb> background_;
    double radius_ = 0;
    bool clipChildren_ = false;
    double borderWidth_ = 0;
    std::optional<Rgb> borderColour_;
};

} // namespace halvorine
