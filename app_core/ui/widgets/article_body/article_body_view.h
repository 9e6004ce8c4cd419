#pragma once

#include <atkmm/object.h>
#include <gtkmm/drawingarea.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "core/util/async/alive_guard.h"
#include "core/util/async/task.h"
#include "core/util/scoped_connection.h"
#include "ui/widgets/article_body/article_document.h"
#include "ui/widgets/device_artwork/picture_cache.h"

namespace zelvo::ui {

// An article's HTML body as one block of a scrolling page: laid out at the width it is given, as tall as it needs,
// in the current palette (laid out again when the theme changes). Pictures load through the app's article
// pictures and decode checked at their shown size. Every tapped link goes to `onLink`; the view opens nothing itself.
class ArticleBodyView : public Gtk::DrawingArea {
 public:
  using OnLink = std::function<void(const std::string& address)>;

  ArticleBodyView(std::string html, OnLink onLink);
  ~ArticleBodyView() override;

  ArticleDocument& document() { return *document_; }
  // Taps the point as a click would (tests).
  void tapAt(int x, int y);
  // The decoded pictures, by address (tests).
  std::size_t picturesShown() const;

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void on_size_allocate(Gtk::Allocation& allocation) override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;
  bool on_button_press_event(GdkEventButton* event) override;
  bool on_button_release_event(GdkEventButton* event) override;
  bool on_motion_notify_event(GdkEventMotion* event) override;
  void on_map() override;
  Glib::RefPtr<Atk::Object> get_accessible_vfunc() override;

 private:
  struct Picture {
    models::PictureBytes bytes;
    PictureCache::Decoded image;
    bool failed = false;
    bool started = false;
    ScopedConnection decoding;
  };
  void build();
  int heightFor(int width) const;
  void want(const std::string& src);
  void startPicture(const std::string& src);
  [[nodiscard]] Task<void> fetch(std::string src);
  void decode(const std::string& src);
  void relayout();
  bool readOn();
  void follow(const std::string& address);

  std::string html_;
  OnLink onLink_;
  std::unique_ptr<ArticleDocument> document_;
  std::map<std::string, Picture, std::less<>> pictures_;
  mutable sigc::connection reading_;
  mutable int laidOutWidth_ = -1;
  mutable int laidOutHeight_ = 0;
  bool pressed_ = false;
  bool hand_ = false;
  ScopedConnection paletteWatch_;
  Glib::RefPtr<Atk::Object> accessible_;
  AliveGuard alive_;
};

}  // namespace zelvo::ui
