#pragma once

#include <gtkmm/bin.h>

#include <optional>

namespace zelvo::ui {

// Places its child at the top centre of its space, no wider than the maximum width; narrower space is used whole.
// The child keeps the full height unless its own vertical alignment asks for less.
class ContentColumn : public Gtk::Bin {
 public:
  explicit ContentColumn(std::optional<int> maxWidth);
  std::optional<int> maxWidth() const { return maxWidth_; }

 protected:
  void on_size_allocate(Gtk::Allocation& allocation) override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;

 private:
  std::optional<int> maxWidth_;
};

}  // namespace zelvo::ui
