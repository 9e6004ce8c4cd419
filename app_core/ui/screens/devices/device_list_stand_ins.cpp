/*
 * Builds the centred column shown when there are no phones to list: a title, a text and, for some
 * kinds, a drawing or a button. The kind settles everything once, in the constructor: first the
 * wording, then the placement, the text styles and the button that runs the caller's action.
 * Nothing here changes the column afterwards, so another kind needs a new object.
 */
#include "ui/screens/devices/device_list_stand_ins.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/device_artwork/empty_device_illustration.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

namespace {

// The last kind leaves the switch by `break`, so the final return also covers a value outside the
// enum.
devices::StandInWords wordsOf(DeviceListStandIn::Kind kind) {
  switch (kind) {
    case DeviceListStandIn::Kind::loadFailed:
      return devices::loadFailedWords();
    case DeviceListStandIn::Kind::noMatches:
      return devices::noResultsWords(true);
    case DeviceListStandIn::Kind::noPhones:
      return devices::noResultsWords(false);
    case DeviceListStandIn::Kind::waitingForAnswers:
      break;
  }
  return devices::waitingForAnswersWords();
}

// Markup is off so that `&` and `<` in the words show as typed. `maxWidth` is in pixels, taken at
// about 7 per character: 290 gives 41 characters. At 0 or below no limit is set.
void plain(Gtk::Label& label, const std::string& text, const theme::TextStyle& style, int maxWidth = -1) {
  label.set_use_markup(false);
  label.set_text(text);
  label.set_justify(Gtk::JUSTIFY_CENTER);
  label.set_line_wrap(true);
  if (maxWidth > 0) {
    label.set_max_width_chars(maxWidth / 7);
  }
  applyTextStyle(label, style);
}

}  // namespace

DeviceListStandIn::DeviceListStandIn(Kind kind, std::function<void()> action)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), kind_(kind), words_(wordsOf(kind)) {
  set_halign(Gtk::ALIGN_CENTER);
  switch (kind) {
    case Kind::loadFailed:
      set_valign(Gtk::ALIGN_CENTER);
      set_margin_start(32);
      set_margin_end(32);
      // The margin counts in the centring, so 96 below lifts the content by 48.
      set_margin_bottom(96);
      break;
    case Kind::noMatches:
      set_valign(Gtk::ALIGN_START);
      set_margin_top(60);
      break;
    case Kind::noPhones:
      set_valign(Gtk::ALIGN_CENTER);
      set_margin_start(24);
      set_margin_end(24);
      set_margin_bottom(16);
      break;
    case Kind::waitingForAnswers:
      set_valign(Gtk::ALIGN_START);
      set_margin_top(28);
      set_margin_bottom(96);
      set_margin_start(20);
      set_margin_end(20);
      break;
  }
  const theme::TextStyle text = AppText::bodyFace(400, 13.5, 20, {.color = AppColors::textSecondary()});
  if (kind == Kind::noPhones) {
    drawing_ = std::make_unique<EmptyDeviceIllustration>();
    drawing_->set_halign(Gtk::ALIGN_CENTER);
    drawing_->set_margin_bottom(30);
    pack_start(*drawing_, false, false);
    plain(title_, words_.title, AppText::displayFace(700, 28, 34, {.letterSpacing = -0.22}));
    plain(text_, words_.text, AppText::bodyFace(400, 14.5, 21, {.color = AppColors::textSecondary()}), 290);
    text_.set_margin_top(12);
  } else if (kind == Kind::waitingForAnswers) {
    plain(title_, words_.title, AppText::heading());
    plain(text_, words_.text, text);
    text_.set_margin_top(6);
  } else {
    plain(title_, words_.title, AppText::displayFace(600, 16, 21));
    plain(text_, words_.text, text);
    text_.set_margin_top(6);
  }
  // Packing order is screen order: the drawing, if there is one, is already in above the title,
  // and the button follows the text.
  pack_start(title_, false, false);
  pack_start(text_, false, false);
  if (kind == Kind::noPhones) {
    button_ = std::make_unique<PrimaryButton>(PrimaryButton::Options{.label = words_.action, .onPressed = action});
    // While waiting for answers no button is made, and `action` goes unused.
    button_->set_margin_top(28);
  } else if (kind != Kind::waitingForAnswers) {
    button_ = std::make_unique<AppTextButton>(AppTextButton::Options{.label = words_.action, .onTap = action});
    button_->set_margin_top(14);
  }
  if (button_) {
    // Keeps the button at its natural width instead of filling the column.
    button_->set_halign(Gtk::ALIGN_CENTER);
    pack_start(*button_, false, false);
  }
  // GTK 3 children start hidden; this shows them but not the box itself.
  show_all_children();
}

DeviceListStandIn::~DeviceListStandIn() = default;

}  // namespace zelvo::ui
