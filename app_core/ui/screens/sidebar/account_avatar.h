#pragma once

#include <gdkmm/pixbuf.h>
#include <gtkmm/eventbox.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/shell/sidebar_rules.h"
#include "ui/widgets/painted_box.h"

namespace zelvo::ui {

class Shimmer;

// The round account picture: the picture clipped to a circle, else the initials on the accent fill, else (while
// the account loads) a shimmering disc.
class AccountAvatar : public Gtk::EventBox {
 public:
  struct Options {
    std::string initials;
    std::optional<std::vector<std::uint8_t>> picture;  // encoded image
    int size = 26;
    bool loading = false;
  };

  explicit AccountAvatar(Options options);
  ~AccountAvatar() override;

  // A new picture replaces the shown one once it has decoded; until then the previous one stays.
  void setOptions(Options options);
  shell::AvatarLook look() const { return look_; }

 private:
  void rebuild();
  void paint(const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) const;

  Options options_;
  shell::AvatarLook look_ = shell::AvatarLook::initials;
  Glib::RefPtr<Gdk::Pixbuf> decoded_;
  std::optional<std::vector<std::uint8_t>> decodedFrom_;
  PaintedBox face_;
  std::unique_ptr<Shimmer> shimmer_;
};

}  // namespace zelvo::ui
