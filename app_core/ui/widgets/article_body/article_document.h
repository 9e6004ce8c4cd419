#pragma once

#include <cairo.h>
#include <chrono>
#include <cstddef>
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
  // What assistive technology reads, in document order: text runs, headings, links and pictures' alt texts.
  struct Item {
    enum class Kind { text, heading, link, picture };
    Kind kind;
    std::string text;
    std::string href;  // links
    int level = 0;     // headings: 1 to 6
  };

  // Pieces the body is read in, so the first screen can be laid out before the rest is read (see splitArticle).
  static constexpr std::size_t kPieceBytes = 4096;
  // How far down a view lays the body out before its first frame; the rest follows in idle time.
  static constexpr int kFirstLayout = 2400;

  ArticleDocument(const std::string& html, const theme::AppPalette& palette, Pictures pictures,
                  std::size_t pieceBytes = kPieceBytes);
  ~ArticleDocument();
  ArticleDocument(const ArticleDocument&) = delete;
  ArticleDocument& operator=(const ArticleDocument&) = delete;

  // Reads the whole body and lays it out `width` wide; answers its height.
  int layout(int width);
  // Lays out `width` wide what has been read, reading on until the body reaches `bottom` or ends; answers the
  // height laid out so far.
  int layoutFirst(int width, int bottom);
  // Reads and lays out further pieces for about `budget` (one at least); answers whether some are left.
  bool readMore(std::chrono::microseconds budget);
  bool complete() const { return read_ == pieces_.size(); }
  std::size_t pieceCount() const { return pieces_.size(); }
  int width() const { return width_; }
  int height() const;
  // Draws with the body's top left at (x, y), what falls inside (0, 0, clipWidth, clipHeight).
  void draw(cairo_t* cr, int x, int y, int clipWidth, int clipHeight);
  // Draws the body at (0, 0), what falls inside the rectangle.
  void drawArea(cairo_t* cr, int left, int top, int right, int bottom);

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
  struct Piece {
    std::string html;
    litehtml::document::ptr document;
    int width = -1;  // laid out at
    int height = 0;
    int top = 0;  // in the body
  };
  struct Clip {
    litehtml::position box;
    litehtml::border_radiuses radius;
  };
  // The picture's box inside the place litehtml gave it: contained, centred, the gap above and below.
  std::optional<litehtml::size> pictureSize(const std::string& src) const;
  void collect(const litehtml::element::ptr& element, std::vector<Item>& into) const;
  static void keepText(const std::string& text, int headingLevel, std::vector<Item>& into);
  void askForPictures(const litehtml::element::ptr& element);
  void applyClips(cairo_t* cr) const;
  void readPiece();
  void layOutRead();
  Piece* pieceAt(int y);

  std::string styles_;
  std::vector<Piece> pieces_;
  std::size_t read_ = 0;

  Pictures pictures_;
  PangoContext* pango_ = nullptr;
  litehtml::css themeCss_;
  std::map<std::string, std::unique_ptr<Font>> fonts_;
  std::vector<Clip> clips_;
  std::vector<std::string> wanted_;
  std::optional<std::string> tapped_;
  int width_ = 0;
};

}  // namespace zelvo::ui
