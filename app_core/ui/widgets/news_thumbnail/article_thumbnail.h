#pragma once

#include <gtkmm/drawingarea.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/animation/animation_controller.h"
#include "core/learn/article_scene.h"
#include "core/models/cloud_phone.h"
#include "core/theme/color.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/task.h"
#include "core/util/scoped_connection.h"
#include "ui/widgets/article_scene/scene_painter.h"
#include "ui/widgets/device_artwork/picture_cache.h"

namespace zelvo {
class ArticlePictures;
}

namespace zelvo::ui {

// The picture of a news post or guide: a rounded box showing the service's picture when there is one, over the
// drawn scene that stands in while it loads, when it fails and when there is none. Decorative.
class ArticleThumbnail : public Gtk::DrawingArea {
 public:
  static constexpr std::chrono::milliseconds kFade{200};

  struct Options {
    std::optional<std::string> imageUrl;
    ArticleScene scene = ArticleScene::guide;
    theme::Color tint;
    double width = 132;
    double aspect = 16.0 / 9;  // width / height
    std::optional<double> radius;  // 0.09 of the width when none

    bool operator==(const Options&) const = default;
  };
  // Gives the options for the current palette; asked again on a theme switch.
  using Source = std::function<Options()>;

  explicit ArticleThumbnail(Source source);
  ~ArticleThumbnail() override;

  const Options& options() const { return options_; }
  // Takes the width it is given up to `width`, its height following the aspect (the article page's header, the
  // featured banner).
  void fillUpToWidth();
  // What shows (tests): whether a picture is decoded, its opacity over the scene and its decoded width.
  bool showsPicture() const { return static_cast<bool>(picture_); }
  double pictureOpacity() const;
  int decodedWidth() const { return picture_ ? picture_->get_width() : 0; }
  // The box in device pixels, which pictures are decoded to cover.
  PictureCache::Fit decodeFit() const;

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;
  void on_map() override;
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;

 private:
  void apply(Options next);
  void startPicture();
  [[nodiscard]] Task<void> fetchPicture(ArticlePictures& pictures, std::string address, std::uint64_t generation);
  void decode(models::PictureBytes bytes, bool fade);

  Source source_;
  Options options_;
  ScenePainter scene_;
  models::PictureBytes bytes_;
  PictureCache::Decoded picture_;
  std::uint64_t generation_ = 0;  // one per address: an answer for an older one is dropped
  bool started_ = false;
  bool fill_ = false;
  std::unique_ptr<animation::AnimationController> fade_;
  ScopedConnection fadeValue_;
  ScopedConnection decoding_;
  ScopedConnection paletteWatch_;
  AliveGuard alive_;
};

}  // namespace zelvo::ui
