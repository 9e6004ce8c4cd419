/*
 * Decodes an encoded account picture and draws it as a disc, with initials or a shimmer when there
 * is no picture to draw. Options go through rebuild(), which updates the decoded picture, picks
 * the look and seats face_ either directly or inside a Shimmer. face_ then calls back into
 * paint(), which draws by that look. Decoding happens in rebuild(), so a redraw costs no decoding.
 */
#include "ui/screens/sidebar/account_avatar.h"

#include <gdkmm/general.h>
#include <gdkmm/pixbufloader.h>

#include <algorithm>
#include <numbers>

#include "core/theme/app_colors.h"
#include "core/util/debug_log.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/pango_text.h"
#include "core/theme/app_text.h"
#include "ui/screens/sidebar/sidebar_pieces.h"
#include "ui/widgets/indicators.h"

namespace zelvo::ui {
namespace {

// Decoded no larger than this many times the shown size: a huge upload never becomes a huge pixbuf.
constexpr int kDecodeFactor = 3;

// An unreadable picture is logged and gives an empty pointer, which rebuild() takes as "keep what
// is there".
Glib::RefPtr<Gdk::Pixbuf> decodeAvatar(const std::vector<std::uint8_t>& bytes, int size) {
  try {
    auto loader = Gdk::PixbufLoader::create();
    const int limit = std::max(1, size * kDecodeFactor);
    // Fires during write(), once the header has told the dimensions and before pixels are
    // allocated. At size 26 the limit is 78: a 780 by 1560 picture gets scale 0.1 and decodes to
    // 78 by 156, the shorter side still filling the disc at three times its size.
    loader->signal_size_prepared().connect([&loader, limit](int width, int height) {
      if (width <= limit && height <= limit) return;
      const double scale = static_cast<double>(limit) / std::min(width, height);
      loader->set_size(std::max(1, static_cast<int>(width * scale)), std::max(1, static_cast<int>(height * scale)));
    });
    loader->write(bytes.data(), bytes.size());
    loader->close();
    return loader->get_pixbuf();
  } catch (const Glib::Error& error) {
    debugLog("sidebar", "account picture unreadable: " + std::string(error.what()));
    return {};
  }
}

}  // namespace

AccountAvatar::AccountAvatar(Options options)
    : options_(std::move(options)),
      face_([this](int& width, int& height) { width = height = options_.size; },
            [this](const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
              paint(canvas, width, height);
            }) {
  set_visible_window(false);
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_CENTER);
  rebuild();
}

AccountAvatar::~AccountAvatar() { releaseChild(*this); }

void AccountAvatar::setOptions(Options options) {
  options_ = std::move(options);
  rebuild();
}

void AccountAvatar::rebuild() {
  // decodedFrom_ holds the bytes behind decoded_, so unchanged bytes are not decoded again. It
  // moves on after a success alone: bytes that failed are tried again at the next rebuild.
  if (options_.picture && options_.picture != decodedFrom_) {
    if (auto pixbuf = decodeAvatar(*options_.picture, options_.size)) {
      decoded_ = pixbuf;
      decodedFrom_ = options_.picture;
    }
  }
  if (!options_.picture) {
    decoded_.reset();
    decodedFrom_.reset();
  }
  look_ = shell::avatarLook(options_.loading, static_cast<bool>(decoded_));
  // A widget has one parent at a time, so the old arrangement is taken apart before face_ is added
  // again, here or inside a new Shimmer.
  if (get_child()) remove();
  shimmer_.reset();
  if (look_ == shell::AvatarLook::shimmer) {
    shimmer_ = std::make_unique<Shimmer>(face_);
    add(*shimmer_);
  } else {
    add(face_);
  }
  show_all();
  face_.queue_resize();
  face_.queue_draw();
}

void AccountAvatar::paint(const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) const {
  const double size = std::min(width, height);
  const double radius = size / 2;
  cairo_t* cr = canvas->cobj();
  cairo_new_path(cr);
  cairo_arc(cr, width / 2, height / 2, radius, 0, 2 * std::numbers::pi);
  switch (look_) {
    case shell::AvatarLook::shimmer:
      setSourceColor(cr, theme::AppColors::shimmer());
      cairo_fill(cr);
      return;
    case shell::AvatarLook::initials: {
      setSourceGradient(cr, theme::AppColors::fill(theme::AppColors::accent()), (height - size) / 2, size);
      cairo_fill(cr);
      auto style = theme::AppText::bodyFace(700, size * 0.34, size * 0.34, {.color = theme::AppColors::onAccent()});
      auto layout = styledLayout(const_cast<PaintedBox&>(face_), options_.initials, style);
      int textWidth = 0, textHeight = 0;
      layout->get_pixel_size(textWidth, textHeight);
      canvas->move_to((width - textWidth) / 2.0, (height - textHeight) / 2.0);
      layout->show_in_cairo_context(canvas);
      return;
    }
    // Needs a non-null decoded_, so look_ may be picture only while one is held.
    case shell::AvatarLook::picture: {
      cairo_save(cr);
      cairo_clip(cr);
      // Scales by the shorter side so the picture covers the disc, and centres the overflow: 78 by
      // 156 in a disc of 26 gives scale 1/3, drawn 26 by 52 from y = -13. The circular clip cuts
      // the rest.
      const double scale = size / std::min(decoded_->get_width(), decoded_->get_height());
      const double x = (width - decoded_->get_width() * scale) / 2;
      const double y = (height - decoded_->get_height() * scale) / 2;
      canvas->translate(x, y);
      canvas->scale(scale, scale);
      Gdk::Cairo::set_source_pixbuf(canvas, decoded_, 0, 0);
      canvas->paint();
      cairo_restore(cr);
      return;
    }
  }
}

}  // namespace zelvo::ui
