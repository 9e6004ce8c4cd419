#pragma once

#include <cairo.h>
#include <gdkmm/pixbuf.h>
#include <litehtml/litehtml.h>
#include <pango/pango.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/theme/app_palette.h"

namespace zelvo::ui {

// One article body laid out by litehtml and painted with Pango and Cairo in a palette's colours. Nothing remote but
// pictures: stylesheets and imports are never fetched, scripts never run, frames, objects and forms draw nothing.
// Pictures come through `Pictures`: none (no size) until one is ready. Usable without a window (tests, benchmarks).
class ArticleDocument final : public litehtml::document_container {
 public:
  static constexpr double kBaseSize = 14.5;
  static constexpr double kLineHeight = 1.55;
  static constexpr int kPictureMaxWidth = 640;
  static constexpr int kPictureMaxHeight = 460;
  static constexpr int kPictureGap = 12;
  static constexpr double kPictureRadius = 14;

  struct Pictures {
    // The picture of an address once it is decoded, else null (still loading, failed or refused).
    std::function<Glib::RefPtr<Gdk::Pixbuf>(const std::string& src)> ready;
    // The document shows a picture of this address: start loading it.
    std::function<void(const std::string& src)> wanted;
    // Device pixels per layout pixel of the decoded pictures.
    int scale = 1;
  };
  // What assistive technology reads, in document order: text runs, links and pictures' alt texts.
  struct Item {
    enum class Kind { text, link, picture };
    Kind kind;
    std::string text;
    std::string href;  // links
  };

  ArticleDocument(const std::string& html, const theme::AppPalette& palette, Pictures pictures);
  ~ArticleDocument();
  ArticleDocument(const ArticleDocument&) = delete;
  ArticleDocument& operator=(const ArticleDocument&) = delete;

  // Lays the body out `width` wide; answers its height.
  int layout(int width);
  int width() const { return width_; }
  int height() const;
  void draw(cairo_t* cr, int x, int y, int clipWidth, int clipHeight);

  // The link under a point, if any.
  std::optional<std::string> linkAt(int x, int y);
  // A press and release at a point; answers the link they tapped, if any.
  std::optional<std::string> tap(int x, int y);

  std::vector<Item> items() const;
  // The picture addresses the body asked for.
  const std::vector<std::string>& wantedPictures() const { return wanted_; }

  // litehtml's container.
  litehtml::uint_ptr create_font(const litehtml::tchar_t* faceName, int size, int weight, litehtml::font_style italic,
                                 unsigned int decoration, litehtml::font_metrics* fm) override;
  void delete_font(litehtml::uint_ptr hFont) override;
  int text_width(const litehtml::tchar_t* text, litehtml::uint_ptr hFont) override;
  void draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t* text, litehtml::uint_ptr hFont,
                 litehtml::web_color color, const litehtml::position& pos) override;
  int pt_to_px(int pt) const override;
  int get_default_font_size() const override;
  const litehtml::tchar_t* get_default_font_name() const override;
  void draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) override;
  void load_image(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, bool redraw_on_ready) override;
  void get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, litehtml::size& sz) override;
  void draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) override;
  void draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& borders, const litehtml::position& draw_pos,
                    bool root) override;
  void set_caption(const litehtml::tchar_t*) override {}
  void set_base_url(const litehtml::tchar_t*) override {}
  void link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&) override {}
  void on_anchor_click(const litehtml::tchar_t* url, const litehtml::element::ptr& el) override;
  void set_cursor(const litehtml::tchar_t*) override {}
  void transform_text(litehtml::tstring& text, litehtml::text_transform tt) override;
  void import_css(litehtml::tstring& text, const litehtml::tstring& url, litehtml::tstring& baseurl) override;
  void set_clip(const litehtml::position& pos, const litehtml::border_radiuses& radius, bool valid_x,
                bool valid_y) override;
  void del_clip() override;
  void get_client_rect(litehtml::position& client) const override;
  std::shared_ptr<litehtml::element> create_element(const litehtml::tchar_t* tag_name,
                                                    const litehtml::string_map& attributes,
                                                    const std::shared_ptr<litehtml::document>& doc) override;
  void get_media_features(litehtml::media_features& media) const override;
  void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override;

 private:
  struct Font;
  struct Clip {
    litehtml::position box;
    litehtml::border_radiuses radius;
  };
  // The picture's box inside the place litehtml gave it: contained, centred, the gap above and below.
  std::optional<litehtml::size> pictureSize(const std::string& src) const;
  void collect(const litehtml::element::ptr& element, std::vector<Item>& into) const;
  static void keepText(const std::string& text, std::vector<Item>& into);
  void askForPictures(const litehtml::element::ptr& element);
  void applyClips(cairo_t* cr) const;

  Pictures pictures_;
  PangoContext* pango_ = nullptr;
  litehtml::context context_;
  litehtml::css themeCss_;
  litehtml::document::ptr document_;
  std::vector<std::unique_ptr<Font>> fonts_;
  std::vector<Clip> clips_;
  std::vector<std::string> wanted_;
  std::optional<std::string> tapped_;
  int width_ = 0;
};

}  // namespace zelvo::ui
