#pragma once

#include <gtkmm/container.h>

namespace zelvo::ui {

// A label and its control: the control at the right of the label, both centred vertically, or stacked (the
// control 10 under the label) when the room left for the label is smaller than min(its widest size, 140).
// The two children are owned by the caller and must outlive their place here or be removed first.
class LabelAndControl : public Gtk::Container {
 public:
  LabelAndControl(Gtk::Widget& label, Gtk::Widget& control);
  ~LabelAndControl() override;

  // Whether the children stack at `width`.
  bool stackedAt(int width) const;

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
  static int widest(const Gtk::Widget* widget);
  void heightAt(int width, int& minimum, int& natural) const;

  Gtk::Widget* label_;
  Gtk::Widget* control_;
};

}  // namespace zelvo::ui
