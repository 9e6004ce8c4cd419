#include "ui/widgets/article_body/article_body_view.h"

#include <gdkmm/cursor.h>
#include <glibmm/main.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include "core/learn/article_pictures.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/util/async/spawn.h"
#include "ui/runtime/app_scope.h"
#include "ui/theme/palette_runtime.h"
#include "ui/widgets/article_body/article_body_accessible.h"

namespace zelvo::ui {

ArticleBodyView::ArticleBodyView(std::string html, OnLink onLink) : html_(std::move(html)), onLink_(std::move(onLink)) {
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK);
  set_hexpand(true);
  build();
  paletteWatch_ = onPaletteChanged([this] {
    build();
    relayout();
  });
  property_scale_factor().signal_changed().connect([this] {
    for (auto& [src, picture] : pictures_) decode(src);
  });
}

ArticleBodyView::~ArticleBodyView() {
  reading_.disconnect();
  if (accessible_) detachArticleBodyAccessible(accessible_->gobj());
}

Glib::RefPtr<Atk::Object> ArticleBodyView::get_accessible_vfunc() {
  if (!accessible_) {
    ArticleAccessibleHooks hooks{.blocks = [this] { return document_->items(); },
                                 .follow = [this](const std::string& href) { follow(href); }};
    accessible_ = Glib::wrap(createArticleBodyAccessible(GTK_WIDGET(gobj()), std::move(hooks)), false);
  }
  return accessible_;
}

void ArticleBodyView::build() {
  ArticleDocument::Pictures hooks;
  hooks.ready = [this](const std::string& src) {
    auto found = pictures_.find(src);
    return found == pictures_.end() ? PictureCache::Decoded() : found->second.image;
  };
  hooks.wanted = [this](const std::string& src) { want(src); };
  hooks.scale = std::max(1, get_scale_factor());
  reading_.disconnect();
  document_ = std::make_unique<ArticleDocument>(html_, theme::AppColors::palette(), std::move(hooks));
  laidOutWidth_ = -1;
}

int ArticleBodyView::heightFor(int width) const {
  if (width != laidOutWidth_) {
    // The first screens now, the rest a piece at a time once the frame is out.
    laidOutHeight_ = document_->layoutFirst(width, ArticleDocument::kFirstLayout);
    laidOutWidth_ = width;
    if (!document_->complete() && !reading_.connected()) {
      auto* self = const_cast<ArticleBodyView*>(this);
      reading_ = Glib::signal_idle().connect([self] { return self->readOn(); }, Glib::PRIORITY_DEFAULT_IDLE);
    }
  }
  return laidOutHeight_;
}

bool ArticleBodyView::readOn() {
  const bool more = document_->readMore(std::chrono::milliseconds(6));
  relayout();
  return more;
}

void ArticleBodyView::relayout() {
  laidOutWidth_ = -1;
  queue_resize();
  queue_draw();
  // Another theme shows other pictures; an arrived picture is read by its alt text.
  if (accessible_) articleBodyAccessibleChanged(accessible_->gobj());
}

void ArticleBodyView::follow(const std::string& address) {
  if (onLink_) onLink_(address);
}

Gtk::SizeRequestMode ArticleBodyView::get_request_mode_vfunc() const { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }

void ArticleBodyView::get_preferred_width_vfunc(int& minimum, int& natural) const {
  minimum = 1;
  natural = 1;
}

void ArticleBodyView::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
  minimum = natural = heightFor(width);
}

void ArticleBodyView::get_preferred_height_vfunc(int& minimum, int& natural) const {
  minimum = natural = heightFor(std::max(1, laidOutWidth_ > 0 ? laidOutWidth_ : 600));
}

void ArticleBodyView::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::DrawingArea::on_size_allocate(allocation);
  heightFor(allocation.get_width());
}

bool ArticleBodyView::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  heightFor(get_allocated_width());
  // Only what the scrolled page shows is drawn.
  double left = 0, top = 0, right = 0, bottom = 0;
  cairo_clip_extents(canvas->cobj(), &left, &top, &right, &bottom);
  document_->drawArea(canvas->cobj(), static_cast<int>(std::floor(left)), static_cast<int>(std::floor(top)),
                      static_cast<int>(std::ceil(right)), static_cast<int>(std::ceil(bottom)));
  return true;
}

// ---- Links --------------------------------------------------------------------------------------------------------

void ArticleBodyView::tapAt(int x, int y) {
  heightFor(get_allocated_width() > 1 ? get_allocated_width() : laidOutWidth_);
  if (auto link = document_->tap(x, y)) follow(*link);
}

bool ArticleBodyView::on_button_press_event(GdkEventButton* event) {
  pressed_ = event->button == 1 && event->type == GDK_BUTTON_PRESS;
  return pressed_ && document_->linkAt(static_cast<int>(event->x), static_cast<int>(event->y)).has_value();
}

bool ArticleBodyView::on_button_release_event(GdkEventButton* event) {
  if (event->button != 1 || !std::exchange(pressed_, false)) return false;
  const int x = static_cast<int>(event->x);
  const int y = static_cast<int>(event->y);
  if (!document_->linkAt(x, y)) return false;
  tapAt(x, y);
  return true;
}

bool ArticleBodyView::on_motion_notify_event(GdkEventMotion* event) {
  const bool overLink = document_->linkAt(static_cast<int>(event->x), static_cast<int>(event->y)).has_value();
  if (overLink != hand_ && get_window()) {
    hand_ = overLink;
    get_window()->set_cursor(overLink ? Gdk::Cursor::create(get_display(), "pointer") : Glib::RefPtr<Gdk::Cursor>());
  }
  return false;
}

// ---- Pictures -----------------------------------------------------------------------------------------------------

std::size_t ArticleBodyView::picturesShown() const {
  return static_cast<std::size_t>(
      std::count_if(pictures_.begin(), pictures_.end(), [](const auto& one) { return bool(one.second.image); }));
}

void ArticleBodyView::want(const std::string& src) {
  if (pictures_.contains(src)) return;
  pictures_[src];
  if (!ArticlePictures::mayLoad(src)) {
    pictures_[src].failed = true;
    return;
  }
  if (get_mapped()) startPicture(src);
}

void ArticleBodyView::on_map() {
  Gtk::DrawingArea::on_map();
  for (auto& [src, picture] : pictures_) {
    if (!picture.failed && !picture.bytes && !picture.started) startPicture(src);
  }
}

void ArticleBodyView::startPicture(const std::string& src) {
  AppState* state = AppScope::read(*this);
  if (!state) return;
  pictures_[src].started = true;
  if (auto kept = state->learn().pictures().inMemory(src)) {
    pictures_[src].bytes = std::move(kept);
    decode(src);
    return;
  }
  spawn("learn", "article picture", fetch(src), alive_.token());
}

// The pictures belong to the app state, which outlives every page.
Task<void> ArticleBodyView::fetch(std::string src) {
  auto alive = alive_.watch();
  AppState* state = AppScope::read(*this);
  if (!state) co_return;
  models::PictureBytes bytes = co_await state->learn().pictures().load(src);
  if (!alive) co_return;
  Picture& picture = pictures_[src];
  if (!bytes) {
    picture.failed = true;
    co_return;
  }
  picture.bytes = std::move(bytes);
  decode(src);
}

void ArticleBodyView::decode(const std::string& src) {
  Picture& picture = pictures_[src];
  if (!picture.bytes) return;
  const int scale = std::max(1, get_scale_factor());
  const int width = std::max(1, std::min(ArticleDocument::kPictureMaxWidth, laidOutWidth_ > 0 ? laidOutWidth_ : 640));
  // The checked decoding: a PNG or JPEG with a sane size only, fitted inside the shown box.
  const PictureCache::Fit fit{.width = width * scale, .height = ArticleDocument::kPictureMaxHeight * scale};
  picture.decoding = PictureCache::shared().request(picture.bytes, fit, [this, src](PictureCache::Decoded image) {
    Picture& done = pictures_[src];
    done.image = image;
    done.failed = !image;
    relayout();
  });
}

}  // namespace zelvo::ui
