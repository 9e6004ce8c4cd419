#pragma once

#include <gtkmm/box.h>
#include <gtkmm/container.h>

#include <memory>
#include <vector>

#include "core/util/async/completer.h"
#include "core/util/shortcut_table.h"
#include "ui/widgets/painted_box.h"

namespace zelvo::ui {

// One chord drawn as key caps, with "+" between keys and "or" between alternatives. Named for assistive
// technology as it reads ("Ctrl + Up or Ctrl + Down").
class KeyChordView : public PaintedBox {
 public:
  explicit KeyChordView(KeyChord chord);
  const KeyChord& chord() const { return chord_; }

 private:
  void paint(const Cairo::RefPtr<Cairo::Context>& canvas, double height);
  KeyChord chord_;
};

// The dialog's contexts: side by side as equal columns once the width allows and there is more than one,
// else one below the other.
class ShortcutColumns : public Gtk::Container {
 public:
  explicit ShortcutColumns(std::vector<std::unique_ptr<Gtk::Widget>> columns);
  ~ShortcutColumns() override;

  bool sideBySide() const { return shortcutColumnsSideBySide(get_allocated_width(), columns_.size()); }
  std::size_t count() const { return columns_.size(); }
  Gtk::Widget& column(std::size_t index) { return *columns_.at(index); }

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
  int columnWidth(int width) const;

  std::vector<std::unique_ptr<Gtk::Widget>> columns_;
};

// The body of the shortcuts dialog (under its title bar): the contexts and the closing footnote.
class ShortcutsBody : public Gtk::Box {
 public:
  explicit ShortcutsBody(bool phone);
  ShortcutColumns& columns() { return *columns_; }

 private:
  std::unique_ptr<ShortcutColumns> columns_;
};

// Opens the list of key chords as a desktop modal: every context, or with `phone` only the chords that work
// while a phone is open. Completes when it closes.
Future<std::optional<bool>> showShortcutsDialog(Gtk::Widget& context, bool phone = false);

}  // namespace zelvo::ui
