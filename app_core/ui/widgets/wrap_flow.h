#pragma once

#include <gtkmm/container.h>

#include <memory>
#include <vector>

#include "core/layout/wrap_layout.h"

namespace zelvo::ui {

// Children at their natural sizes flowing in wrapping lines, `spacing` apart within a line and `runSpacing`
// between lines, centred vertically within their line; the lines aligned at the start or centred. Owns its
// children.
class WrapFlow : public Gtk::Container {
 public:
  WrapFlow(double spacing, double runSpacing, layout::WrapAlign align);
  ~WrapFlow() override;

  // Appends a child and shows it.
  Gtk::Widget& append(std::unique_ptr<Gtk::Widget> child);
  std::size_t count() const { return children_.size(); }
  Gtk::Widget& child(std::size_t index) { return *children_.at(index); }
  // Where the children stand at `width`, in order.
  layout::WrapResult layoutAt(int width) const;

 protected:
  GType child_type_vfunc() const override { return G_TYPE_NONE; }
  void forall_vfunc(gboolean includeInternals, GtkCallback callback, gpointer data) override;
  void on_add(Gtk::Widget* widget) override;
  void on_remove(Gtk::Widget* widget) override;
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
  void on_size_allocate(Gtk::Allocation& allocation) override;

 private:
  double spacing_;
  double runSpacing_;
  layout::WrapAlign align_;
  std::vector<Gtk::Widget*> children_;                // in order; a removed child leaves this list
  std::vector<std::unique_ptr<Gtk::Widget>> owned_;  // deleted with the flow, never while GTK removes one
};

}  // namespace zelvo::ui
