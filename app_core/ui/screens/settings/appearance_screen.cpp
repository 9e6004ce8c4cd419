/*
 * Draws the theme choices as hand-painted options and assembles the settings page around them. An
 * option paints a thumbnail, a label and a check whose opacity is an animation value. A tap writes
 * the theme to the preferences store, the store's change signal posts a rebuild, and build() then
 * tells each option whether it is current. The page owns the options, not the group showing them,
 * so they have to be detached before either side goes away. The other rows save through switches,
 * or through a sheet awaited in a coroutine.
 */
#include "ui/screens/settings/appearance_screen.h"

#include <cmath>
#include <numbers>

#include "core/animation/animation_controller.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/kit_icons.h"
#include "core/util/async/spawn.h"
#include "ui/runtime/animation.h"
#include "ui/runtime/app_scope.h"
#include "ui/runtime/widget_watch.h"
#include "ui/screens/settings/choice_sheet.h"
#include "ui/theme/cairo_paint.h"
#include "ui/widgets/chip_switch.h"
#include "ui/widgets/kit_paint.h"
#include "ui/widgets/settings_rows.h"

namespace zelvo::ui {

using models::ThemeChoice;
using theme::AppColors;
using theme::AppPalette;
using theme::AppText;

namespace {

constexpr int kThumbnailWidth = 46;
constexpr int kThumbnailHeight = 58;
constexpr double kOptionInset = 16;
constexpr double kOptionPadding = 10;
constexpr std::chrono::milliseconds kThemeCheckFade{200};
// Display order, and also the order of options_, whose three slots must match this length. The
// first entry doubles as the fallback of AppearanceScreen::option().
constexpr std::array<ThemeChoice, 3> kThemeOrder{ThemeChoice::system, ThemeChoice::light, ThemeChoice::dark};

// One palette's miniature screen over the whole w × h box.
void paintPaletteMiniature(cairo_t* cr, double w, double h, const AppPalette& palette) {
  setSourceColor(cr, palette.bg);
  cairo_rectangle(cr, 0, 0, w, h);
  cairo_fill(cr);
  // The offsets are fixed and the lengths follow the box. At 46 × 58 the panel spans x 6 to 40 and
  // y 8 to 38, the text bars are 22 and 16 wide, and the accent button covers y 26 to 33.
  roundedRectangle(cr, 6, 8, w - 12, h - 28, 5);
  setSourceColor(cr, palette.surface1);
  // Filling with preserve keeps the path, so the border is stroked around the very same shape.
  cairo_fill_preserve(cr);
  setSourceColor(cr, palette.border);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  roundedRectangle(cr, 10, 13, w - 24, 3, 1.5);
  setSourceColor(cr, palette.textSecondary.withAlphaScaled(0.55));
  cairo_fill(cr);
  roundedRectangle(cr, 10, 19, w - 30, 3, 1.5);
  setSourceColor(cr, palette.textMuted.withAlphaScaled(0.45));
  cairo_fill(cr);
  roundedRectangle(cr, 10, h - 32, w - 22, 7, 3.5);
  setSourceColor(cr, palette.accent);
  cairo_fill(cr);
  cairo_rectangle(cr, 0, h - 14, w, 14);
  setSourceColor(cr, palette.navSurface);
  cairo_fill(cr);
  for (int i = 1; i <= 3; ++i) {
    // The three dots sit at quarters of the width: 11.5, 23 and 34.5 for a width of 46. Filling
    // inside the loop empties the path, so no line joins one dot to the next.
    cairo_arc(cr, w * i / 4, h - 7, 2, 0, 2 * std::numbers::pi);
    setSourceColor(cr, i == 1 ? palette.accent : palette.textMuted.withAlphaScaled(0.5));
    cairo_fill(cr);
  }
}

}  // namespace

void paintThemeThumbnail(cairo_t* cr, double w, double h, ThemeChoice choice, const AppPalette& running) {
  cairo_save(cr);
  // cairo_save() does not cover the current path, so anything the caller left in it would
  // otherwise become part of the clip.
  cairo_new_path(cr);
  roundedRectangle(cr, 0, 0, w, h, 9);
  cairo_clip(cr);
  if (choice == ThemeChoice::system) {
    // Clips can only shrink by intersection. Each half therefore gets its own save and restore;
    // without them the second triangle would meet the first and leave nothing to paint. The
    // rounded clip outside stays in force for both.
    cairo_save(cr);
    cairo_move_to(cr, 0, 0);
    cairo_line_to(cr, w, 0);
    cairo_line_to(cr, 0, h);
    cairo_close_path(cr);
    cairo_clip(cr);
    paintPaletteMiniature(cr, w, h, AppPalette::dark());
    cairo_restore(cr);
    cairo_save(cr);
    cairo_move_to(cr, w, 0);
    cairo_line_to(cr, w, h);
    cairo_line_to(cr, 0, h);
    cairo_close_path(cr);
    cairo_clip(cr);
    paintPaletteMiniature(cr, w, h, AppPalette::light());
    cairo_restore(cr);
  } else {
    paintPaletteMiniature(cr, w, h, choice == ThemeChoice::dark ? AppPalette::dark() : AppPalette::light());
  }
  // The clip has to go before the outline is drawn, or it would cut into the stroke along the
  // rounded edge.
  cairo_restore(cr);
  // Half a pixel of inset centres the 1-wide line on whole pixels: a 46 × 58 thumbnail is outlined
  // from 0.5 to 45.5 and from 0.5 to 57.5.
  roundedRectangle(cr, 0.5, 0.5, w - 1, h - 1, 9);
  setSourceColor(cr, running.border);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
}

// ---- ThemeOption

ThemeOption::ThemeOption(ThemeChoice choice, bool current, std::function<void()> onTap)
    : PressScale(Options{.onTap = std::move(onTap),
                         .pressedScale = 0.98,
                         .semanticLabel = std::string(models::kThemeChoices.labelOf(choice)),
                         .selected = current,
                         .inExclusiveGroup = true}),
      choice_(choice),
      current_(current),
      face_(
          [](int& width, int& height) {
            // Asks for 16 * 2 + 46 + 120 = 198 by 58 + 20 = 78. The 120 is shared by the label,
            // the check and the gaps beside them.
            width = static_cast<int>(kOptionInset * 2 + kThumbnailWidth + 120);
            height = static_cast<int>(kThumbnailHeight + kOptionPadding * 2);
          },
          [this](const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
            paint(canvas, width, height);
          }) {
  // Starts at its end value, so a new option shows no fade. paint() reads this animation, so it
  // has to exist before the face is first drawn.
  check_ = makeAnimation(face_, {.duration = kThemeCheckFade, .value = current ? 1.0 : 0.0});
  checkTick_ = check_->onValue([this] { face_.queue_draw(); });
  add(face_);
  show_all();
}

// The tick connection is dropped first so no late tick asks a dying face to redraw. The face is a
// member, so it leaves the container while both are still whole.
ThemeOption::~ThemeOption() {
  checkTick_ = {};
  remove();
}

double ThemeOption::checkShown() const { return check_->value(); }

void ThemeOption::settle() { check_->setValue(current_ ? 1 : 0); }

// An unchanged value returns early, which lets build() call this on every rebuild without
// restarting a fade.
void ThemeOption::setCurrent(bool current) {
  if (current == current_) return;
  current_ = current;
  // Copies the current options and changes one field, so the tap handler, the label and the scale
  // survive the replacement.
  Options options = this->options();
  options.selected = current;
  setOptions(std::move(options));
  if (current) {
    check_->forward();
  } else {
    check_->reverse();
  }
  // The label's weight and colour switch at once, whatever the check's animation does.
  face_.queue_draw();
}

void ThemeOption::paint(const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
  cairo_t* cr = canvas->cobj();
  // Rounded to a whole pixel to keep the thumbnail sharp: a height of 78 gives 10, and 81 gives
  // 11.5, drawn at 12.
  const double top = std::round((height - kThumbnailHeight) / 2);
  cairo_save(cr);
  cairo_translate(cr, kOptionInset, top);
  paintThemeThumbnail(cr, kThumbnailWidth, kThumbnailHeight, choice_, AppColors::palette());
  cairo_restore(cr);

  const double checkSize = 16;
  const double textLeft = kOptionInset + kThumbnailWidth + 14;
  // At the requested width of 198 the label runs from 76 to 154, leaving 12 before the check. The
  // room is reserved even while no check shows, so the label does not move when the option is
  // picked.
  const double textRight = width - kOptionInset - checkSize - 12;
  const theme::TextStyle style = current_ ? AppText::bodyFace(600, 15, 20, {.color = AppColors::accent()})
                                          : AppText::bodyFace(500, 15, 20, {.color = AppColors::textPrimary()});
  // The width is held at zero or more: in a face only 100 wide, textRight - textLeft would be 56 -
  // 76 = -20.
  auto layout = lineLayout(face_, std::string(models::kThemeChoices.labelOf(choice_)), style,
                           static_cast<int>(std::max(0.0, textRight - textLeft)));
  showLayout(cr, layout, textLeft, std::round((height - layoutHeight(layout)) / 2));

  const double shown = check_->value();
  if (shown > 0) {
    paintIconAt(canvas, icons::checkMark, AppColors::accent().withAlphaScaled(shown), width - kOptionInset - checkSize,
                std::round((height - checkSize) / 2), checkSize);
  }
}

// ---- AppearanceScreen

AppearanceScreen::AppearanceScreen() : SettingsRowsPage("Appearance") {
  // Options start as not current because no state is read here; build() sets the real value. The
  // tap handler looks the state up when it runs and does nothing if there is none.
  for (std::size_t i = 0; i < kThemeOrder.size(); ++i) {
    const ThemeChoice choice = kThemeOrder[i];
    options_[i] = std::make_unique<ThemeOption>(choice, false, [this, choice] {
      // Kept on this computer only; a choice already current writes nothing.
      if (AppState* state = AppScope::read(*this)) state->preferences().setTheme(choice);
    });
  }
}

// A virtual call in a destructor reaches this class's own version, which is the one wanted: the
// options must leave their group before options_ is destroyed.
AppearanceScreen::~AppearanceScreen() { releaseKept(); }

// The theme options outlive the group that shows them.
void AppearanceScreen::releaseKept() {
  for (auto& option : options_) {
    // An option without a parent yields a null cast and is skipped, so calling this twice does no
    // harm.
    if (auto* group = dynamic_cast<Gtk::Container*>(option->get_parent())) group->remove(*option);
  }
}

void AppearanceScreen::watch(AppState& state, std::vector<ScopedConnection>& watching) {
  // Other topics cause no rebuild. The rebuild is posted instead of run inside the listener,
  // because it replaces the very widgets whose handlers may have led here.
  watching.push_back(state.preferences().changes().listen([this](const PreferencesChanged& changed) {
    if (changed.topic == PreferencesChanged::Topic::preferences || changed.topic == PreferencesChanged::Topic::theme) {
      rebuildSoon_.post();
    }
  }));
  watching.push_back(state.viewerSupport().changes().listen([this](const ViewerSupportChanged& changed) {
    if (changed.topic == ViewerSupportChanged::Topic::fullscreen) rebuildSoon_.post();
  }));
}

// An unknown choice gives the first option, system; the constructor fills every slot, so the
// reference is valid.
ThemeOption& AppearanceScreen::option(ThemeChoice choice) {
  for (auto& option : options_) {
    if (option->choice() == choice) return *option;
  }
  return *options_.front();
}

Task<void> AppearanceScreen::pickFit() {
  AppState* state = AppScope::read(*this);
  if (!state) co_return;
  // Made before the wait, since the page may be gone by the time the sheet closes.
  WidgetWatch watch(this);
  const std::optional<models::StreamFit> picked =
      co_await pickChoice(this, "Screen fit", models::kStreamFits, state->preferences().preferences().fit,
                          [](models::StreamFit fit) { return models::hintOf(fit); });
  // A dismissed sheet and a page no longer shown both end here, before anything touches this
  // object again.
  if (!picked || !watch.shown()) co_return;
  const models::StreamFit fit = *picked;
  // The edit carries the fit by value, so it does not depend on this coroutine's locals.
  co_await change([fit](models::Preferences& p) { p.fit = fit; });
}

void AppearanceScreen::build(AppState& state) {
  const models::Preferences& preferences = state.preferences().preferences();
  heading("Theme", 0);
  SettingsGroup::Options themes;
  for (auto& option : options_) {
    // setCurrent() must come before settle(), which reads current_. On a first build with dark
    // stored, the dark option begins its fade here and settle() then puts it straight to 1.
    option->setCurrent(option->choice() == state.preferences().theme());
    // The page opens with its check in place; later changes fade.
    if (!settled_) option->settle();
    themes.children.push_back(option.get());
  }
  // Set only after the loop; set inside it, just the first option would be settled.
  settled_ = true;
  packGroup(std::move(themes));

  heading("An open phone", 14);
  // The switch handler runs long after build() has returned, so it holds a pointer to the state,
  // which has to outlive the row.
  AppState* at = &state;
  SettingsGroup::Options phone;
  phone.children.push_back(addRow(
      {.title = "Full screen phone",
       .trailing = addSwitch("Full screen phone", state.viewerSupport().fullscreenPhone(), [at](bool on) {
         spawn("appearance", "full screen phone", at->viewerSupport().setFullscreenPhone(on));
       })}));
  phone.children.push_back(addRow(
      {.info = std::string("When an app on the phone turns it sideways, like a video going full screen, the picture "
                           "fills the screen until it turns back."),
       .title = "Full screen when the phone turns sideways",
       .trailing = addPreferenceSwitch("Full screen when the phone turns sideways", preferences.autoFullscreen(),
                                       [](models::Preferences& p, bool on) { p.setAutoFullscreen(on); })}));
  // The fit's label is read at build time, so a newly picked fit appears with the next rebuild.
  phone.children.push_back(addRow({.title = "Screen fit",
                                   .value = std::string(models::kStreamFits.labelOf(preferences.fit)),
                                   .onTap = [this] { spawn("appearance", "screen fit", pickFit()); },
                                   .chevron = true}));
  phone.children.push_back(addRow(
      {.info = std::string("Drops the short buffer that smooths out a shaky connection, for the lowest delay. May "
                           "stutter on a weak connection."),
       .title = "Lowest latency",
       .trailing = addPreferenceSwitch("Lowest latency", preferences.lowestLatency(),
                                       [](models::Preferences& p, bool on) { p.setLowestLatency(on); })}));
  packGroup(std::move(phone));
}

}  // namespace zelvo::ui
