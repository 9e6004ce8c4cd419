#pragma once

#include <cairo.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/models/preferences.h"
#include "core/theme/app_palette.h"
#include "core/util/async/task.h"
#include "core/util/scoped_connection.h"
#include "ui/screens/settings/settings_rows_page.h"
#include "ui/widgets/painted_box.h"
#include "ui/widgets/press_scale.h"

namespace zelvo::animation {
class AnimationController;
}

namespace zelvo::ui {

// A theme's thumbnail: a miniature screen in that palette (for "system" the dark one above the diagonal from the
// top-right corner and the light one below it), outlined in the `running` palette's border. Plain Cairo.
void paintThemeThumbnail(cairo_t* cr, double w, double h, models::ThemeChoice choice,
                         const theme::AppPalette& running);

// One theme in the list: its thumbnail, its label and a check that fades in (200 ms) while it is the current one.
class ThemeOption : public PressScale {
 public:
  ThemeOption(models::ThemeChoice choice, bool current, std::function<void()> onTap);
  ~ThemeOption() override;

  void setCurrent(bool current);
  // Shows the check as it ends, without the fade (a page just opened).
  void settle();
  bool current() const { return current_; }
  models::ThemeChoice choice() const { return choice_; }
  // How far the check is shown (0..1).
  double checkShown() const;

 private:
  void paint(const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height);

  models::ThemeChoice choice_;
  bool current_;
  PaintedBox face_;
  std::unique_ptr<animation::AnimationController> check_;
  ScopedConnection checkTick_;
};

// "Appearance": the theme (kept on this computer), full-screen phones (this computer) and, from the account's
// preferences, sideways full screen, how the picture fits and lowest latency.
class AppearanceScreen : public SettingsRowsPage {
 public:
  AppearanceScreen();
  ~AppearanceScreen() override;

  ThemeOption& option(models::ThemeChoice choice);
  // The fit sheet; a fit it gives back is saved while the page is shown.
  [[nodiscard]] Task<void> pickFit();

 protected:
  void watch(AppState& state, std::vector<ScopedConnection>& watching) override;
  void build(AppState& state) override;
  void releaseKept() override;

 private:
  std::array<std::unique_ptr<ThemeOption>, 3> options_;  // kept across builds, so their checks fade
  bool settled_ = false;
};

}  // namespace zelvo::ui
